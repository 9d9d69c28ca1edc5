/*
 * Plays a prepared square tone when the machine's beep counter has moved. start_beeper has to come
 * first, as it fills the tone and sets the count to compare with. sound_beeps is then called
 * repeatedly: it opens the device when a beep needs it, queues the tone, and closes the device
 * once the queue has stayed empty long enough.
 */
#include "window_sound.h"

#include <dlfcn.h>

// Timer divisor 1331, as the BIOS bell.
constexpr int beep_hz = bell_hz;
constexpr int16_t beep_level = 6000;
constexpr uint32_t beeps_queued_at_most = 2;
constexpr uint64_t audio_linger_ms = 1000;

void start_beeper(beeper& b, const machine& m) {
    int half_wave = audio_rate / beep_hz / 2;
    for (int i = 0; i < beep_samples; ++i)
        b.tone[i] = (i / half_wave) % 2 ? -beep_level : beep_level;
    b.heard_beeps = m.beep_count.load();
}

static void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a missing sound card on standard error; here that only means a
// silent beep. The library stays loaded with the handler set.
static void quiet_alsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    using error_handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set_handler =
        reinterpret_cast<int (*)(error_handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(ignore_alsa_error);
}

// No sound device is no error: the beep is then silent.
static bool open_audio(beeper& b) {
    if (b.device) return true;
    if (b.unavailable) return false;
    quiet_alsa();
    // A failure here or below is remembered, so later beeps do not try the device again.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        b.unavailable = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = audio_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    b.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!b.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        b.unavailable = true;
        return false;
    }
    // SDL opens a device paused; without this the queue would never drain.
    SDL_PauseAudioDevice(b.device, 0);
    return true;
}

void close_beeper(beeper& b) {
    // Leaving early when closed keeps each SDL_QuitSubSystem paired with the start in open_audio.
    if (!b.device) return;
    SDL_CloseAudioDevice(b.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    b.device = 0;
    b.quiet_since = 0;
}

// Several beeps between two calls sound as one. The count is taken as heard even when nothing can
// play, so old beeps do not sound late.
void sound_beeps(beeper& b, const machine& m, uint64_t now_ms) {
    uint32_t beeps = m.beep_count.load();
    if (beeps != b.heard_beeps) {
        b.heard_beeps = beeps;
        // A tone is added only while less than two tones' worth of bytes is waiting, so a burst of
        // beeps cannot build up a long backlog.
        if (open_audio(b) &&
            SDL_GetQueuedAudioSize(b.device) < beeps_queued_at_most * sizeof b.tone)
            SDL_QueueAudio(b.device, b.tone, sizeof b.tone);
    }
    if (!b.device) return;
    if (SDL_GetQueuedAudioSize(b.device) > 0) {
        b.quiet_since = 0;
    } else if (b.quiet_since == 0) {
        // The first call that finds the queue empty starts the clock: empty at 5000, the device is
        // closed by the first call after 6000 unless a beep comes before.
        b.quiet_since = now_ms;
    } else if (now_ms - b.quiet_since > audio_linger_ms) {
        close_beeper(b);
    }
}
