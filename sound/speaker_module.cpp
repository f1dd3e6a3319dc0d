// The speaker module's one entry: the ALSA speaker, made for the game's
// Speaker, which owns it from then on; nullptr when there is no memory for
// it, so that the game plays on with the bell.
//
// The module is built without exceptions and links nothing of the C++
// run-time library: the little it needs from it (memory for the speaker,
// the answer to a call of a pure virtual function) is here, on the C library.
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "sound/alsa_speaker.hpp"

namespace {

// Asks the kernel to map the read-only pages of a loaded library only as
// they are used, not sixteen at a time around each one used: the audio
// library and the C library's pages it reaches are large, and the speaker
// uses little of them.
int map_pages_as_used(dl_phdr_info* info, std::size_t /*size*/, void* /*data*/) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
    const std::uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
    const std::uintptr_t end =
        (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + page - 1) & ~(page - 1);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the segment's address, as the loader gives it
    madvise(reinterpret_cast<void*>(start), end - start, MADV_RANDOM);
  }
  return 0;
}

}  // namespace

// Memory for the module's own objects comes from the C library: the
// speaker it makes, and frees when the game lets it go.
void* operator new(std::size_t size, const std::nothrow_t& /*nothrow*/) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) std::abort();
  return memory;
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

// Called only through a broken object, as the C++ run-time library would.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the run-time's name
extern "C" void __cxa_pure_virtual() { std::abort(); }

extern "C" __attribute__((visibility("default"))) SpeakerDevice* vexilar_tirven_speaker_2(
    double close_after_idle) noexcept {
  dl_iterate_phdr(map_pages_as_used, nullptr);
  return new (std::nothrow) alsa_audio::Speaker(close_after_idle);
}
