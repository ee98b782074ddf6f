// CSqueezeRam: frees physical memory for other uses by making the system trim
// working sets: a worker thread commits the requested amount in eight blocks,
// writes into every page and releases it all again. The squeeze mutex marks a
// running squeeze for every program in the session; at most one runs at a time.
#pragma once
#include <cstdint>

class CSqueezeRam {
 public:
  // The service touches every 2151st byte, the tray monitor and the control
  // panel every 2048th; either way every page but possibly a block's last.
  static constexpr std::uint32_t kServiceStride = 2151;
  static constexpr std::uint32_t kDesktopStride = 2048;
  static constexpr int kBlocks = 8;

  // The most one squeeze takes. Every request (the service's, the tray
  // monitor's, the control panel's) is held to it rather than wrapped round to a
  // small amount: on a machine of 8 GB and more the graded amounts pass 4 GB.
  // Eight blocks of this size still fit a 32-bit size.
  static constexpr std::uint32_t kMaxSqueezeMB = 4095;
  static constexpr std::uint32_t CapSqueezeMB(std::uint64_t amountMB) {
    return amountMB > kMaxSqueezeMB ? kMaxSqueezeMB : static_cast<std::uint32_t>(amountMB);
  }

  explicit CSqueezeRam(std::uint32_t touchStride) : m_stride(touchStride) {}

  // Starts one squeeze of amountMB (held to kMaxSqueezeMB) on a worker thread and
  // returns at once. Dropped when a squeeze already runs.
  void Start(std::uint32_t amountMB);

  // One eighth of the (capped) amount, in bytes.
  static std::uint32_t BlockSize(std::uint32_t amountMB) { return CapSqueezeMB(amountMB) * 131072u; }
  // Writes a zero byte at 0, stride, 2 * stride ... below size - 2048; returns
  // the number of writes.
  static std::uint32_t TouchBlock(std::uint8_t* block, std::uint32_t size, std::uint32_t stride);

 private:
  static void Worker(void* self);

  volatile std::uint32_t m_amount = 0;
  std::uint32_t m_stride;
};
