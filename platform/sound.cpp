#include "platform/sound.h"

#include <canberra.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "base/shared_library.h"

namespace {

// A sound server's socket in the user's runtime folder: PulseAudio, or PipeWire serving it.
bool sound_server_running()
{
  if (std::getenv("PULSE_SERVER"))
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime)
    return false;
  std::error_code error;
  const std::filesystem::path folder(runtime);
  return std::filesystem::exists(folder / "pulse" / "native", error) ||
         std::filesystem::exists(folder / "pipewire-0", error);
}

bool sound_card_present()
{
  std::ifstream cards("/proc/asound/cards");
  std::string first_line;
  return std::getline(cards, first_line) && first_line.find("no soundcards") == std::string::npos;
}

// Without a card or a sound server ALSA fills the console with complaints at every sound; there
// is nothing to hear then, so nothing is tried.
bool audio_output_available()
{
  return sound_server_running() || sound_card_present();
}

// libcanberra and its decoders, loaded at the first sound rather than with the program: most
// sessions play none, and mapping them costs about a third of a MiB resident.
struct Canberra {
  decltype(&ca_context_create) create = nullptr;
  decltype(&ca_context_play) play = nullptr;
  decltype(&ca_context_destroy) destroy = nullptr;
};

// The library's functions, or nullptr when it cannot be loaded. Never unloaded: its backends
// keep threads of their own. The player's thread only.
const Canberra* canberra()
{
  static const Canberra* const loaded = []() -> const Canberra* {
    using tarnwick::platform::find_function;
    void* handle = tarnwick::platform::load_library("libcanberra.so.0");
    if (!handle)
      return nullptr;
    static Canberra functions;
    const bool found = find_function(handle, "ca_context_create", functions.create) &&
                       find_function(handle, "ca_context_play", functions.play) &&
                       find_function(handle, "ca_context_destroy", functions.destroy);
    return found ? &functions : nullptr;
  }();
  return loaded;
}

// One process-wide player: the audio connection is costly to open, so it is opened once, on the
// player's thread, at the first sound.
class SoundPlayer {
public:
  ~SoundPlayer()
  {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable())
      worker_.join();
    if (context_)
      canberra()->destroy(context_);
  }

  void request(const std::string& path)
  {
    {
      std::lock_guard guard(lock_);
      if (stopping_)
        return;
      pending_ = path;
      if (!worker_.joinable())
        worker_ = std::thread(&SoundPlayer::run, this);
    }
    wake_.notify_one();
  }

private:
  void run()
  {
    std::unique_lock guard(lock_);
    for (;;) {
      wake_.wait(guard, [this] { return stopping_ || pending_; });
      if (stopping_)
        return;
      std::string path = std::move(*pending_);
      pending_.reset();
      guard.unlock();
      play(path);
      guard.lock();
    }
  }

  // Runs on the player's thread only. ca_context_play returns once the sound has been started.
  void play(const std::string& path)
  {
    if (!audio_output_available())
      return;
    const Canberra* library = canberra();
    if (!library)
      return;
    if (!context_ && library->create(&context_) != CA_SUCCESS) {
      context_ = nullptr;
      return;
    }
    library->play(context_, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<std::string> pending_;
  bool stopping_ = false;
  std::thread worker_;
  ca_context* context_ = nullptr;
};

SoundPlayer& player()
{
  static SoundPlayer instance;
  return instance;
}

} // namespace

void sound_play_async(const std::string& path)
{
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return;
  player().request(path);
}
