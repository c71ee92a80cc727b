/*
 * Saves pass through one queue drained by a single worker thread. Both save() overloads hand a job
 * to one shared Saver, whose give() pairs it with a ticket and queues it. The worker then measures
 * the color correction, codes the PNG, has the file renamed into place and fills in the ticket as
 * it goes. One mutex guards the queue, the pending count and the spare picture. The ticket's plain
 * fields are written without that mutex and are published by two atomic flags, one for the
 * corrected picture and one for the outcome.
 */
#include "app/capture/ColoringSaver.h"

#include "app/capture/TrueColors.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/ImageCodec.h"

namespace brimvale {
namespace {

// The picture is coded in this many bands at once. The scene keeps drawing meanwhile, on the
// same two cores a small machine has: more bands than cores give the save a larger share of them
// (about 5 ms less from grab to file than two bands) for a few hundred bytes more of file.
constexpr int CodingThreads = 4;

// The tickets give() hands out are really of this type, and done() and corrected() cast down to it
// unchecked, so they must not be called on a plain Ticket built elsewhere. The flags are atomic
// because callers poll them while the worker is still running.
struct TicketState : ColoringSaver::Ticket {
    std::atomic<bool> finished{false};
    std::atomic<bool> fixed{false};
};

// One queued save. The picture is shared with the ticket rather than copied, and `ticket` stays
// empty until give() fills it.
struct Job {
    std::string path, what;
    std::shared_ptr<bv::Image> picture;
    std::optional<ColoringSaver::ColorFix> fix;
    std::shared_ptr<TicketState> ticket;
};

} // namespace

bool ColoringSaver::writeWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                               std::string& why, const std::function<void()>& renamed) {
    std::string flushError;
    if (!bv::writeFileNamedFirst(path, bytes.data(), bytes.size(), why, renamed, &flushError))
        return false;
    // The rename has already happened at this point, so a failed flush is only logged and the
    // write still returns true.
    if (!flushError.empty())
        bv::Log::info(path + " is complete but may not survive a power cut: " + flushError);
    return true;
}

namespace {

class Saver {
public:
    // Built on first use and destroyed at normal process exit, when the destructor joins the
    // worker.
    static Saver& instance() {
        static Saver saver;
        return saver;
    }

    ~Saver() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join(); // the saves given are finished first
    }

    std::shared_ptr<const ColoringSaver::Ticket> give(Job job) {
        auto ticket = std::make_shared<TicketState>();
        job.ticket = ticket;
        {
            std::lock_guard lock(mutex_);
            // The thread starts with the first save, so a run that saves nothing never has one.
            // The check is made under the lock, so two first calls at once cannot start two
            // workers; the new thread waits for the mutex until this block ends.
            if (!thread_.joinable())
                thread_ = std::thread([this] { run(); });
            queue_.push_back(std::move(job));
            ++pending_;
        }
        wake_.notify_all();
        return ticket;
    }

    bool idle() {
        std::lock_guard lock(mutex_);
        return pending_ == 0;
    }
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }
    bv::Image spare() {
        std::lock_guard lock(mutex_);
        bv::Image out;
        // only once nobody else holds it
        if (spare_ && spare_.use_count() == 1)
            out = std::move(const_cast<bv::Image&>(*spare_));
        // Dropped in either case, so a recycled picture is offered only once. One that is still
        // held elsewhere stays with its holders, and the caller gets an empty image.
        spare_.reset();
        return out;
    }
    void recycle(std::shared_ptr<const bv::Image> picture) {
        std::lock_guard lock(mutex_);
        spare_ = std::move(picture);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // A stop request alone does not end the loop: with two jobs queued at shutdown, both
            // are popped and worked before the empty queue lets it return.
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and nothing left
            Job job = std::move(queue_.front());
            queue_.pop_front();
            // Unlocked for the length of the work, so give() and idle() are not held up by an
            // encoding, and because finish() locks the same non-recursive mutex.
            lock.unlock();
            try {
                work(job);
            } catch (const std::exception& e) {
                TicketState& t = *job.ticket;
                t.saved = false;
                t.why = e.what();
                bv::Log::info(job.what + " not saved to " + job.path + ": " + t.why);
                // If the exception came before the picture was published, it is published as it
                // stands, so a caller waiting on corrected() is not left waiting forever.
                if (!t.fixed) {
                    t.picture = job.picture;
                    t.fixed = true;
                }
            }
            // Does nothing when the rename has already finished the ticket. Saves with an empty
            // path, failed ones and those that threw are finished here; without it pending_ would
            // never return to zero.
            finish(*job.ticket);
            lock.lock();
        }
    }

    // The save is done for whoever waits on it; once for each save.
    void finish(TicketState& t) {
        std::lock_guard lock(mutex_);
        if (t.finished)
            return;
        // Stamped before the flag below is set, so whoever sees done() also finds the time.
        if (t.finishedAt == 0)
            t.finishedAt = ColoringSaver::now();
        t.finished = true;
        --pending_;
        idle_.notify_all();
    }

    void work(Job& job) {
        TicketState& t = *job.ticket;
        bv::Image& picture = *job.picture;
        auto start = std::chrono::steady_clock::now();
        TrueColors::Correction fix;
        if (job.fix)
            fix = TrueColors::measure(picture, job.fix->lineArt, job.fix->pageW, job.fix->pageH);
        auto measuredAt = std::chrono::steady_clock::now();
        t.correctMs = std::chrono::duration<double, std::milli>(measuredAt - start).count();
        // Publishes the picture. `fixed` must be set last, since a caller may read the other two
        // fields as soon as it is true.
        auto corrected = [&](bool fixed) {
            t.colorsFixed = fixed;
            t.picture = job.picture;
            t.fixed = true;
        };
        // With no file to write, the whole picture is corrected in place. Such a ticket ends with
        // `saved` false and `why` empty, unlike a failed save, which gives a reason.
        if (job.path.empty()) {
            fix.correctAll(picture);
            corrected(fix.usable());
            return;
        }
        // the rows are corrected as they are coded, each while it is in the cache
        std::vector<uint8_t> png;
        bv::PngOptions options;
        options.threads = CodingThreads;
        // The first form changes the picture's rows while coding them. std::as_const picks the
        // read-only form, which keeps the promise that a shared picture without a correction is
        // only read.
        const bool encoded =
            (fix.usable() ? bv::encodePng(picture, png, options,
                                          [&fix](int y, uint8_t* row) { fix.correctRow(y, row); })
                          : bv::encodePng(std::as_const(picture), png, options)) &&
            !png.empty();
        // a picture whose coding failed half way may be corrected in part; the dinosaur wears
        // it as it is, and colorsFixed says the correction did not finish
        corrected(encoded && fix.usable());
        auto encodedAt = std::chrono::steady_clock::now();
        t.encodeMs = std::chrono::duration<double, std::milli>(encodedAt - measuredAt).count();
        auto sinceEncoded = [encodedAt] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             encodedAt)
                .count();
        };
        // Starts as the encoding's message, so that is what gets reported when the write is never
        // tried.
        std::string why = "the picture could not be encoded";
        if (encoded) {
            bv::Paths::ensureDir(std::filesystem::path(job.path).parent_path().string());
            // done for whoever waits once it is under its name; the flush comes after
            ColoringSaver::writeWhole(job.path, png, why, [&] {
                // Both fields are set before finish() publishes the ticket. writeMs therefore ends
                // at the rename and leaves out the flush that follows.
                t.saved = true;
                t.writeMs = sinceEncoded();
                finish(t);
            });
        }
        if (!t.saved) {
            t.writeMs = sinceEncoded();
            t.why = why;
            bv::Log::info(job.what + " not saved to " + job.path + ": " + why);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    // Saves given but not yet finished, including the one being worked. After two gives and one
    // pop the queue holds one job but this is 2, which is why idle() tests it and not the queue.
    int pending_ = 0;
    bool stop_ = false;
    std::shared_ptr<const bv::Image> spare_;
    std::thread thread_;
};

} // namespace

bool ColoringSaver::Ticket::done() const {
    return static_cast<const TicketState*>(this)->finished.load();
}

bool ColoringSaver::Ticket::corrected() const {
    return static_cast<const TicketState*>(this)->fixed.load();
}

std::shared_ptr<const ColoringSaver::Ticket> ColoringSaver::save(std::string path,
                                                                 bv::Image picture,
                                                                 std::string what,
                                                                 std::optional<ColorFix> fix) {
    return save(std::move(path), std::make_shared<bv::Image>(std::move(picture)), std::move(what),
                std::move(fix));
}

std::shared_ptr<const ColoringSaver::Ticket> ColoringSaver::save(std::string path,
                                                                 std::shared_ptr<bv::Image> picture,
                                                                 std::string what,
                                                                 std::optional<ColorFix> fix) {
    return Saver::instance().give(
        {std::move(path), std::move(what), std::move(picture), std::move(fix), {}});
}

bool ColoringSaver::written() {
    return Saver::instance().idle();
}

void ColoringSaver::waitUntilWritten() {
    Saver::instance().waitIdle();
}

bv::Image ColoringSaver::spare() {
    return Saver::instance().spare();
}

void ColoringSaver::recycle(std::shared_ptr<const bv::Image> picture) {
    Saver::instance().recycle(std::move(picture));
}

// The steady clock's starting point is arbitrary, so only differences between two of these values
// mean anything.
double ColoringSaver::now() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace brimvale
