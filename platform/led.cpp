#include "platform/led.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex root_lock;
fs::path root_folder = "/sys/class/leds";

// The device folders in name order. Entries of /sys/class/leds are symbolic links to the devices,
// so links count as devices too.
std::vector<fs::path> led_devices(const fs::path& root)
{
  std::vector<fs::path> devices;
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error))
      devices.push_back(it->path());
  }
  std::sort(devices.begin(), devices.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return devices;
}

// The brightness the device shows when fully on, or -1 when it cannot be read.
long read_max_brightness(const fs::path& device)
{
  std::ifstream file(device / "max_brightness");
  long value = -1;
  if (!(file >> value) || value < 0)
    return -1;
  return value;
}

int write_brightness(const fs::path& device, long value)
{
  std::ofstream file(device / "brightness");
  if (!file)
    return -1;
  file << value << '\n';
  file.flush();
  return file ? 0 : -1;
}

} // namespace

fs::path led_class_root()
{
  std::lock_guard guard(root_lock);
  return root_folder;
}

void led_class_root_set(fs::path root)
{
  std::lock_guard guard(root_lock);
  root_folder = std::move(root);
}

int led_switch(int number, int on)
{
  if (number < 0)
    return -1;
  std::vector<fs::path> devices = led_devices(led_class_root());
  if (static_cast<size_t>(number) >= devices.size())
    return -1;
  const fs::path& device = devices[static_cast<size_t>(number)];
  long brightness = 0;
  if (on) {
    brightness = read_max_brightness(device);
    if (brightness < 0)
      return -1;
  }
  return write_brightness(device, brightness);
}
