// The beep: the BIOS bell's square tone, played on the host's sound device.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "machine.h"

constexpr int audio_rate = 22050;
constexpr int beep_samples = audio_rate * bell_ms / 1000;

// Owned by the display thread alone: the device is opened on the first beep
// and closed again after a second of quiet, because an idle device still runs
// a thread of its own.
struct beeper {
    SDL_AudioDeviceID device = 0; // 0: closed
    bool unavailable = false;     // no sound device: the beep is then silent
    uint64_t quiet_since = 0;     // 0: playing, or no device
    uint32_t heard_beeps = 0;     // the machine's beep_count last heard
    int16_t tone[beep_samples] = {};
};

// Makes the tone and takes the beeps so far as heard.
void start_beeper(beeper& b, const machine& m);
// Plays the beeps the machine has made since the last call.
void sound_beeps(beeper& b, const machine& m, uint64_t now_ms);
void close_beeper(beeper& b);
