// The smallest host: records a second of silence and converts it. Usage: client MODULE FOLDER
#include <dlfcn.h>
#include <tarnel/tarnel.h>
#include <unistd.h>

#include <cstdio>

#define LOOK_UP(name) reinterpret_cast<decltype(&name)>(dlsym(module, #name))

struct listener_t : qtnIMsgCallBack {
  uint32_t OnMsg(uint32_t, void* block) override {
    status = *static_cast<convert_status_t*>(static_cast<msg_block_t*>(block)->payload);
    return 0;
  }
  convert_status_t status = {};
};

int main(int argc, char** argv) {
  void* module = argc == 3 ? dlopen(argv[1], RTLD_NOW) : nullptr;
  if (module == nullptr) return 1;
  qtnPathInfo folder = {};
  folder.length = std::snprintf(folder.text, sizeof(folder.text), "%s", argv[2]);

  qtnIMediaRecord* recorder = nullptr;
  LOOK_UP(CreateMediaRecordInterface)(&recorder);
  recorder->Set(QTN_RECORD_SET_FOLDER, &folder);
  // Zeroed first: hosts build with -Wextra, which wants every field of an initializer list.
  qtnStartInfo now = {};
  now.time = 1000;
  recorder->Start(&now);
  int16_t pcm[480] = {};
  audio_side_info_t side = {.sample_rate = 48000, .participant = QTN_MIXED_AUDIO, .channels = 1};
  for (; now.time < 2000; now.time += 10) {
    qtnSampleInfo sample = {};
    sample.data = pcm;
    sample.length = sizeof(pcm);
    sample.time = now.time;
    sample.type = QTN_MEDIA_PCM;
    sample.side_info = &side;
    sample.side_length = sizeof(side);
    recorder->PushSample(&sample);
  }
  if (qTarnel::Failed(recorder->Stop(&now))) return 1;
  LOOK_UP(DestroyMediaRecordInterface)(recorder);

  listener_t listener;
  qtnITarnel* converter = nullptr;
  LOOK_UP(CreateTarnelInterface)(&converter);
  converter->Set(QTN_CONVERT_SET_CALLBACK, static_cast<qtnIMsgCallBack*>(&listener));
  if (qTarnel::Failed(converter->AddTask(&folder))) return 1;
  converter->Init();
  while (listener.status.percent < 100 && listener.status.result == 0) {
    usleep(100'000);
    converter->Poll();
  }
  LOOK_UP(DestroyTarnelInterface)(converter);
  return listener.status.result == 0 ? 0 : 1;
}
