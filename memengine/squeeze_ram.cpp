#include "memengine/squeeze_ram.h"

#include "link/mutex_probe.h"
#include "link/names.h"
#include "platform/guard.h"
#include "platform/memory.h"
#include "platform/sync.h"

void CSqueezeRam::Start(std::uint32_t amountMB) {
  if (MutexExists(kSqueezeMutexName)) return;
  m_amount = amountMB;
  platform::StartThread(&CSqueezeRam::Worker, this);
}

std::uint32_t CSqueezeRam::TouchBlock(std::uint8_t* block, std::uint32_t size, std::uint32_t stride) {
  std::uint32_t writes = 0;
  // The last 2048 bytes get no write; blocks are multiples of 128 KB, so the
  // limit never wraps.
  std::uint32_t limit = size - 2048;
  for (std::uint32_t offset = 0; offset < limit; offset += stride) {
    static_cast<volatile std::uint8_t*>(block)[offset] = 0;
    ++writes;
  }
  return writes;
}

void CSqueezeRam::Worker(void* self) {
  auto* squeeze = static_cast<CSqueezeRam*>(self);
  std::uint32_t error = 0;
  const platform::OwnedHandle mutex(platform::CreateNamedMutex(kSqueezeMutexName, true, &error));
  if (error != 0) return;  // another squeeze started meanwhile
  const std::uint32_t blockSize = BlockSize(squeeze->m_amount);
  const std::uint32_t stride = squeeze->m_stride;
  void* blocks[kBlocks] = {};
  int held = 0;
  while (blockSize != 0 && held < kBlocks) {
    void* block = nullptr;
    if (!platform::Guarded([&] { block = platform::CommitMemory(blockSize); })) block = nullptr;
    // A block the system will not commit (a 32-bit process has run out of
    // address space, or the machine out of commit) ends the committing: the
    // blocks already held have done what this squeeze can do.
    if (!block) break;
    blocks[held++] = block;
    TouchBlock(static_cast<std::uint8_t*>(block), blockSize, stride);
  }
  for (int i = 0; i < held; ++i) platform::ReleaseMemory(blocks[i]);
}
