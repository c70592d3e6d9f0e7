// SDL's sound: the sound server or card SDL finds (PulseAudio, PipeWire, ALSA, ...).
#include <SDL.h>
#include <dlfcn.h>

#include "hosts/sound/sound_device.h"
#include "machine/speaker_engine.h"

namespace wxowl {

namespace {

extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own complaints when there is no sound card; SDL's one-line
// reason says it all, so the library's are kept quiet. SDL loads the same library later.
void SilenceAlsaLibrary() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
}

class SdlSoundDevice final : public SoundDevice {
 public:
  explicit SdlSoundDevice(Fill fill) : fill_(std::move(fill)) {}
  ~SdlSoundDevice() override {
    if (device_) SDL_CloseAudioDevice(device_);
  }

  bool Open(std::string& why) {
    SDL_AudioSpec want{};
    want.freq = SpeakerEngine::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    // Blocks of 21.3 ms: the callback's thread wakes 47 times a second while the card is open,
    // and each wake of a thread costs more than the block's samples do to work out.
    want.samples = 1024;
    want.callback = &SdlSoundDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
      why = SDL_GetError();
      return false;
    }
    samples_ = got.samples;
    return true;
  }

  int BlockSamples() const override { return samples_; }
  void Start() override { SDL_PauseAudioDevice(device_, 0); }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    static_cast<SdlSoundDevice*>(self)->fill_(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
  }

  Fill fill_;
  SDL_AudioDeviceID device_ = 0;
  int samples_ = 0;
};

}  // namespace

SoundSystem::SoundSystem() {
  SilenceAlsaLibrary();
  // Sound alone (the terminal) must leave Ctrl+C to the host: SDL would turn SIGINT into an
  // event nobody reads.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) failure_ = SDL_GetError();
}

SoundSystem::~SoundSystem() {
  if (failure_.empty()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // SDL keeps its error text per thread; a thread it did not start must free it itself.
  SDL_TLSCleanup();
}

std::unique_ptr<SoundDevice> SoundSystem::Open(SoundDevice::Fill fill, std::string& why) {
  if (!failure_.empty()) {
    why = failure_;
    return nullptr;
  }
  auto device = std::make_unique<SdlSoundDevice>(std::move(fill));
  if (!device->Open(why)) return nullptr;
  return device;
}

}  // namespace wxowl
