#include "platform/sound.h"

#include "silence_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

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
  SilenceCheck silence;
  sound_play_async("/nonexistent/tarnwick/alert.wav");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(silence.said(), "");
}

// The call hands the sound over and returns: it neither plays it through nor waits for an audio
// device that may not be there. A five-second sound makes a waiting call plain. Whether or not
// this machine can play sound, nothing reaches the console.
TEST(Sound, ReturnsWithoutWaitingForTheSoundAndSaysNothing)
{
  SilenceCheck silence;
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
  EXPECT_EQ(silence.said(), "");
  fs::remove_all(pattern);
}

} // namespace
