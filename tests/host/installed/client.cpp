// The smallest host: records a second of silence and converts it. Usage: client MODULE FOLDER
#include <dlfcn.h>
#include <tarnel/tarnel.h>
#include <unistd.h>

#include <cstdio>

#define LOOK_UP(name) reinterpret_cast<decltype(&name)>(dlsym(module, #name))

// Only a status block of the converter's kind is a convert_status_t: the file names that
// QTN_CONVERT_SET_REPORT_FILES asks for come as a shorter name_record_t.
struct listener_t : qtnIMsgCallBack {
  uint32_t OnMsg(uint32_t msg, void* block) override {
    const msg_block_t& message = *static_cast<msg_block_t*>(block);
    if (msg == QTN_MSG_STATUS && message.kind == QTN_MSG_KIND_CONVERT_STATUS) {
      status = *static_cast<convert_status_t*>(message.payload);
    }
    return 0;
  }
  convert_status_t status = {};
};

int Fail(const char* what, uint32_t result) {
  std::fprintf(stderr, "%s failed with kind %d (0x%X)\n", what,
               static_cast<int>(qTarnel::KindOf(result)), result);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: client MODULE FOLDER\n");
    return 1;
  }
  void* module = dlopen(argv[1], RTLD_NOW);
  if (module == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  // Tarnel refuses a folder's path without a '/', and takes blanks off either end of one.
  qtnPathInfo folder = {};
  folder.length = std::snprintf(folder.text, sizeof(folder.text), "%s/", argv[2]);

  qtnIMediaRecord* recorder = nullptr;
  LOOK_UP(CreateMediaRecordInterface)(&recorder);
  if (const uint32_t result = recorder->Set(QTN_RECORD_SET_FOLDER, &folder);
      qTarnel::Failed(result)) {
    return Fail("Set QTN_RECORD_SET_FOLDER", result);
  }
  // Zeroed first: hosts build with -Wextra, which wants every field of an initializer list.
  qtnStartInfo now = {};
  now.time = 1000;
  if (const uint32_t result = recorder->Start(&now); qTarnel::Failed(result)) {
    return Fail("Start", result);
  }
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
  if (const uint32_t result = recorder->Stop(&now); qTarnel::Failed(result)) {
    return Fail("Stop", result);
  }
  LOOK_UP(DestroyMediaRecordInterface)(recorder);

  listener_t listener;
  qtnITarnel* converter = nullptr;
  LOOK_UP(CreateTarnelInterface)(&converter);
  converter->Set(QTN_CONVERT_SET_CALLBACK, static_cast<qtnIMsgCallBack*>(&listener));
  int32_t report_files = 1;
  converter->Set(QTN_CONVERT_SET_REPORT_FILES, &report_files);
  if (const uint32_t result = converter->AddTask(&folder); qTarnel::Failed(result)) {
    return Fail("AddTask", result);
  }
  converter->Init();
  while (listener.status.percent < 100 && !qTarnel::Failed(listener.status.result)) {
    usleep(100'000);
    converter->Poll();
  }
  LOOK_UP(DestroyTarnelInterface)(converter);
  if (qTarnel::Failed(listener.status.result))
    return Fail("The conversion", listener.status.result);
  return 0;
}
