#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Redirects the process's standard error into a file for the life of the object.
class StderrCapture {
public:
  StderrCapture() : file_(std::tmpfile())
  {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture()
  {
    restore();
    std::fclose(file_);
  }
  std::string text()
  {
    restore();
    std::string out;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;)
      out += static_cast<char>(c);
    return out;
  }

private:
  void restore()
  {
    if (saved_ < 0)
      return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

void put_le(std::ofstream& out, uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A silent mono 8 kHz 16-bit PCM file of the given length.
void write_wav(const fs::path& path, int seconds)
{
  const uint32_t data_bytes = static_cast<uint32_t>(seconds) * 8000 * 2;
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  put_le(out, 36 + data_bytes, 4);
  out << "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);        // PCM
  put_le(out, 1, 2);        // mono
  put_le(out, 8000, 4);     // sample rate
  put_le(out, 8000 * 2, 4); // byte rate
  put_le(out, 2, 2);        // block align
  put_le(out, 16, 2);       // bits per sample
  out << "data";
  put_le(out, data_bytes, 4);
  out << std::string(data_bytes, '\0');
}

TEST(Sound, MissingFileIsSilent)
{
  StderrCapture capture;
  sound_play_async("/nonexistent/tarnwick/alert.wav");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(capture.text(), "");
}

// The call hands the sound over and returns: it neither plays it through nor waits for an audio
// device that may not be there. A five-second sound makes a waiting call plain. Whether or not
// this machine can play sound, nothing reaches the console.
TEST(Sound, ReturnsWithoutWaitingForTheSoundAndSaysNothing)
{
  StderrCapture capture;
  char pattern[] = "/tmp/tarnwick-sound-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path wav = fs::path(pattern) / "alert.wav";
  write_wav(wav, 5);

  const auto start = std::chrono::steady_clock::now();
  sound_play_async(wav.string());
  sound_play_async(wav.string());
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_LT(elapsed, std::chrono::seconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(capture.text(), "");
  fs::remove_all(pattern);
}

} // namespace
