// Progress and stop requests of long work that may run on a worker thread. The work reports
// where it is as it goes and stops when asked; the thread that shows it reads the figures
// whenever it likes. Every member may be used from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>

// The steps long work goes through, for the text beside the progress bar.
enum class ProgressStage : int {
  start, weld, pieces, flattening, packing, surfaces, carrying, padding, writing, done
};

// Thrown from a checkpoint when the work was asked to stop; whoever started the work catches
// it and returns its own "cancelled" result. Nothing made so far is kept.
struct WorkCancelled {};

class Progress {
 public:
  Progress() = default;
  // listener: told of every report, on the working thread that made it, one report at a time
  // (for work that runs where it is watched, such as the batch mode's).
  explicit Progress(std::function<void(ProgressStage, double)> listener)
      : listener_(std::move(listener)) {}

  // The work is at `stage`, `fraction` (0 to 1) of that stage done.
  void report(ProgressStage stage, double fraction) {
    const auto fractionBits = std::bit_cast<uint32_t>(static_cast<float>(fraction));
    position_.store(uint64_t{static_cast<uint32_t>(stage)} << 32 | fractionBits,
                    std::memory_order_relaxed);
    if (listener_) listener_(stage, fraction);
  }
  // Asks the work to stop at its next checkpoint.
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // The stage and its fraction of one report: read apart, a new stage could come with the
  // fraction of the stage before, and the bar jump ahead or back.
  struct Position {
    ProgressStage stage = ProgressStage::start;
    float fraction = 0;
  };
  Position position() const {
    const uint64_t packed = position_.load(std::memory_order_relaxed);
    return {static_cast<ProgressStage>(packed >> 32),
            std::bit_cast<float>(static_cast<uint32_t>(packed))};
  }
  ProgressStage stage() const { return position().stage; }

 private:
  std::function<void(ProgressStage, double)> listener_;
  // The stage in the high half, the fraction's float bits in the low half: one word, which
  // every compiler stores without a lock (a struct may need libatomic).
  std::atomic<uint64_t> position_{0};
  static_assert(std::atomic<uint64_t>::is_always_lock_free);
  std::atomic<bool> cancelled_{false};
};

// A checkpoint of work that may run without anyone watching (progress null): reports, and
// throws WorkCancelled when a stop was asked for.
inline void checkpoint(Progress* progress, ProgressStage stage, double fraction) {
  if (!progress) return;
  progress->report(stage, fraction);
  if (progress->cancelled()) throw WorkCancelled{};
}

// A stage's progress by the work done of it (triangles laid out, trials made): reports `done`
// of `total` as the span [from, to] of the stage whenever it has grown by a thousandth of the
// stage since the last report, and throws WorkCancelled once a stop was asked for. Cheap
// enough to be told of every unit of work; without a progress it does nothing.
class StageMeter {
 public:
  StageMeter(Progress* progress, ProgressStage stage, double total, double from = 0, double to = 1)
      : progress_(progress), stage_(stage), from_(from), to_(to),
        perUnit_(total > 0 ? (to - from) / total : 0),
        unitsPerReport_(to > from ? total / (to - from) / 1000 : total) {}

  void at(double done) {
    if (!progress_) return;
    if (progress_->cancelled()) throw WorkCancelled{};
    if (done < nextReport_) return;
    nextReport_ = done + unitsPerReport_;
    progress_->report(stage_, std::min(from_ + done * perUnit_, to_));
    if (progress_->cancelled()) throw WorkCancelled{};
  }

 private:
  Progress* progress_;
  ProgressStage stage_;
  double from_, to_;
  double perUnit_;         // of the stage
  double unitsPerReport_;  // a thousandth of the stage
  double nextReport_ = 0;
};
