#include "quillet/decoding_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/decode_budget.h"
#include "decoding/description_database.h"
#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "platform/exit_signals.h"

namespace {

// A batch closes once its lines span this many bytes or it holds this many messages: small
// enough that the batches under way stay a small part of the memory, large enough that handing
// them over costs nothing next to their conversion (smaller ones cost more than they save).
constexpr std::int64_t BatchBytes = 32 << 10;
constexpr std::size_t BatchMessages = 1024;
// Rows for a database hold their items until the one writer takes them: smaller batches.
constexpr std::int64_t RowBatchBytes = 8 << 10;
// Batches under way: a few per worker, so that none waits for the writer, but no more than
// MostBatches unless the workers need them, so that the reader is never far ahead of the
// writer (a trace cut while it is read has lost what comes after the cut).
constexpr std::size_t BatchesPerThread = 4;
constexpr std::size_t MostBatches = 32;
// More than one read of a line takes past the start of a message's last line.
constexpr std::int64_t ReadMargin = 1024;

struct StartedMessage {
  std::int64_t line = 0;
  std::int64_t position = 0;
};

struct Batch {
  std::uint64_t number = 0;  // in trace order, from 0
  std::int64_t start = 0;    // trace offset of bytes[0]
  std::int64_t end = 0;      // the lines of its messages and the reads after them end before this
  std::vector<char> bytes;
  std::vector<StartedMessage> messages;
  bool shorterAfter = false;  // the trace became shorter while its last lines were read
  // What converting it gave.
  HeldOutput output;
  bool warned = false;
  std::int64_t converted = 0;
  bool stop = false;  // the description database did not open: nothing after it is converted
  bool done = false;
};

// Where a message's lines end once its start line was read: as converting it takes them.
std::int64_t MessageEnd(decoding::Conversion& c, std::int64_t after, toolkit::ShortString& line) {
  std::int64_t end = decoding::CollectDataLines(c, after, line);
  if (c.message.MessageNumber != 0) {
    c.message.DataCount = 0;
    end = decoding::CollectUserbufferLines(c, after, line, end);
  }
  return end;
}

// A worker's conversion record and the sinks it writes a batch's output through.
class Worker {
 public:
  explicit Worker(const PipelineSettings& settings) : writer_(settings.layout, scratch_) {
    conversion_ = std::make_unique<decoding::Conversion>();  // it holds the message buffers: not on the stack
    conversion_->database.names = settings.names;
    conversion_->dss1 = settings.dss1;
    writer_.Attach(*conversion_);
  }
  ~Worker() { decoding::CloseDescriptionDatabase(conversion_->database); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Convert(Batch& batch) {
    decoding::Conversion& c = *conversion_;
    decoding::HoldTraceBytes(c.trace, batch.start, std::move(batch.bytes));
    writer_.SetOutput(batch.output);
    writer_.ClearCounts();
    for (std::size_t k = 0; k < batch.messages.size(); ++k) {
      const StartedMessage& m = batch.messages[k];
      writer_.SetLine(m.line);
      if (!c.database.Open && !OpenDatabase(batch, batch.number == 0 && k == 0)) {
        batch.stop = true;  // every further message would meet the same warning
        break;
      }
      writer_.PrepareHeading();
      if (decoding::DecodeMessageAt(c, m.position) == decoding::MessageOutcome::Written)
        writer_.MessageWritten(m.line, c.message);
      writer_.DropHeading();
      if (decoding::ConversionCut(c)) writer_.Tell(decoding::ConversionCutReason);
    }
    decoding::ReleaseTraceFile(c.trace);
    batch.warned = writer_.Warned();
    batch.converted = writer_.Converted();
  }

 private:
  // The database is opened once per worker, and one after another would have opened it once,
  // at the first message: what opening it tells is told there only, unless it fails.
  bool OpenDatabase(Batch& batch, bool firstMessage) {
    HeldOutput opening;
    if (!firstMessage) writer_.SetOutput(opening);
    decoding::OpenDescriptionDatabase(*conversion_);
    writer_.SetOutput(batch.output);
    if (conversion_->database.Open) {
      if (!firstMessage) writer_.ClearCounts();
      return true;
    }
    opening.WriteTo(batch.output);
    return false;
  }

  std::unique_ptr<decoding::Conversion> conversion_;
  HeldOutput scratch_;
  MessageWriter writer_;
};

// The batches under way: the reader queues them, the workers take them in turn, the writer
// takes them back in the reader's order once they are converted.
class BatchQueue {
 public:
  explicit BatchQueue(std::size_t limit) : limit_(limit) {}

  // False when the writer stopped: nothing more is wanted.
  bool Put(std::unique_ptr<Batch> batch) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return stopped_ || inOrder_.size() < limit_; });
    if (stopped_) return false;
    toConvert_.push_back(batch.get());
    inOrder_.push_back(std::move(batch));
    work_.notify_one();
    return true;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    work_.notify_all();
    converted_.notify_all();
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    space_.notify_all();
    work_.notify_all();
    converted_.notify_all();
  }
  // A batch to convert; none once the reader is done and all are taken, or the writer stopped.
  Batch* Take() {
    std::unique_lock lock(mutex_);
    work_.wait(lock, [&] { return stopped_ || closed_ || !toConvert_.empty(); });
    if (stopped_ || toConvert_.empty()) return nullptr;
    Batch* batch = toConvert_.front();
    toConvert_.pop_front();
    return batch;
  }
  void Converted(Batch& batch) {
    std::lock_guard lock(mutex_);
    batch.done = true;
    if (!inOrder_.empty() && inOrder_.front().get() == &batch) converted_.notify_one();
  }
  // The next batch in order once it is converted; none after the last, or once a thread stopped.
  std::unique_ptr<Batch> Next() {
    std::unique_lock lock(mutex_);
    converted_.wait(lock, [&] {
      return stopped_ || (closed_ && inOrder_.empty()) || (!inOrder_.empty() && inOrder_.front()->done);
    });
    if (stopped_ || inOrder_.empty()) return nullptr;
    std::unique_ptr<Batch> batch = std::move(inOrder_.front());
    inOrder_.pop_front();
    space_.notify_one();
    return batch;
  }

 private:
  std::mutex mutex_;
  std::condition_variable space_, work_, converted_;
  std::size_t limit_;
  std::deque<std::unique_ptr<Batch>> inOrder_;
  std::deque<Batch*> toConvert_;
  bool closed_ = false;
  bool stopped_ = false;
};

// Cuts the messages out of the stream, as one conversion after another finds them, and hands
// each batch to deliver (false: stop reading).
template <typename Deliver>
void ReadBatches(TraceStream& stream, const PipelineSettings& settings, Deliver deliver) {
  auto reader = std::make_unique<decoding::Conversion>();
  decoding::Conversion& c = *reader;
  decoding::HoldTraceBytes(c.trace, settings.length, &stream);
  c.trace.linesOnly = true;  // the workers parse the values
  std::uint64_t number = 0;
  auto batch = std::make_unique<Batch>();
  auto hand = [&](bool last) {
    if (batch->messages.empty() && !batch->shorterAfter && !last) return true;
    stream.CopyOut(batch->start, batch->end, batch->bytes);
    batch->number = number++;
    const bool more = deliver(std::move(batch));
    batch = std::make_unique<Batch>();
    return more;
  };
  const std::int64_t batchBytes = settings.layout.sqlite ? RowBatchBytes : BatchBytes;
  std::int64_t resume = 0;
  std::int64_t position = 0;
  bool shorter = false;
  while (stream.NextLine(position)) {
    if (position < resume) continue;
    if (batch->messages.empty()) stream.Release(position);
    std::int64_t after = position;
    toolkit::ShortString text;
    c.message.DataCount = 0;
    const decoding::StartLine kind = decoding::RecognizeStartLine(c, after, text);
    if ((shorter = decoding::HeldTraceBecameShorter(c.trace))) break;
    if (kind == decoding::StartLine::None) continue;
    const bool selected = MessageSelected(settings.filter, kind, c.message);
    resume = MessageEnd(c, after, text);
    shorter = decoding::HeldTraceBecameShorter(c.trace);
    if (selected) {
      if (batch->messages.empty()) batch->start = position;
      batch->messages.push_back({stream.LinesSeen(), position});
      batch->end = resume + ReadMargin;
    }
    if (shorter) break;
    if (batch->end - batch->start >= batchBytes || batch->messages.size() >= BatchMessages) {
      if (!hand(false)) return;
    }
  }
  // A trace cut where a line ended has lost the lines after it without a short read.
  batch->shorterAfter = shorter || stream.EndedShort();
  hand(true);
}

}  // namespace

PipelineResult DecodeStream(TraceStream& stream, const PipelineSettings& settings, StandardOutputs& outputs,
                            MessageWriter& told) {
  PipelineResult result;
  // In order: false once nothing after the batch is to be written.
  auto write = [&](Batch& batch) {
    batch.output.WriteTo(outputs);
    result.warned = result.warned || batch.warned;
    result.converted += batch.converted;
    if (batch.stop) return false;
    if (batch.shorterAfter) {
      told.Tell("the trace became shorter while it was read", false);
      result.warned = true;
    }
    return true;
  };
  if (settings.threads <= 1) {
    Worker worker(settings);
    ReadBatches(stream, settings, [&](std::unique_ptr<Batch> batch) {
      worker.Convert(*batch);
      return write(*batch);
    });
    return result;
  }

  const auto threads = static_cast<std::size_t>(settings.threads);
  // Rows for a database wait for its one writer, holding their items: no more than the workers
  // need to keep it busy.
  BatchQueue queue(settings.layout.sqlite ? threads + 2
                                          : std::max(threads + threads / 4 + 1, std::min(BatchesPerThread * threads, MostBatches)));
  // Memory that runs out on another thread ends the run as it would on this one.
  std::atomic<bool> outOfMemory = false;
  auto guarded = [&](auto body) {
    return [&queue, &outOfMemory, body] {
      try {
        body();
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
        queue.Stop();
      }
    };
  };
  // The threads are made with the ending signals held, so that a signal always lands on this
  // thread: its exit cleanup then never runs beside a database call the writer has under way.
  platform::HeldSignals held;
  platform::HoldExitSignals(held);
  std::vector<std::thread> workers;
  for (int k = 0; k < settings.threads; ++k)
    workers.emplace_back(guarded([&] {
      Worker worker(settings);
      while (Batch* batch = queue.Take()) {
        worker.Convert(*batch);
        queue.Converted(*batch);
      }
    }));
  std::thread reader(guarded([&] {
    ReadBatches(stream, settings, [&](std::unique_ptr<Batch> batch) { return queue.Put(std::move(batch)); });
    queue.Close();
  }));
  platform::ReleaseExitSignals(held);
  while (std::unique_ptr<Batch> batch = queue.Next()) {
    if (!write(*batch)) break;
  }
  queue.Stop();
  reader.join();
  for (std::thread& worker : workers) worker.join();
  if (outOfMemory) throw std::bad_alloc();
  return result;
}
