// The device's notification LEDs: the Linux LED class devices under one folder.
//
// LED n is the n-th device of the folder in name order, counted from 0, so the numbers stay the
// same from one start to the next as long as the devices do. Switching on writes the device's
// max_brightness into its brightness; switching off writes 0. A desktop rarely lets a user write
// its LEDs, so every failure is silent: callers have nothing to show and nothing to retry.
//
// Safe to call from any thread.
#pragma once

#include <filesystem>

// The folder that holds the LED class devices; /sys/class/leds unless led_class_root_set said
// otherwise.
std::filesystem::path led_class_root();

// Points the LED functions at another folder laid out like /sys/class/leds (each entry a folder
// holding max_brightness and brightness). A seam for tests; the program never calls it.
void led_class_root_set(std::filesystem::path root);

// Switches LED number on (nonzero) or off (0). Returns 0 when the brightness was written, -1 when
// the number is negative, the device does not exist, or its files cannot be read or written.
int led_switch(int number, int on);
