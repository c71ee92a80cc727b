// Accuracy of the page tracker on synthetic camera pictures: colored-in pages on cluttered
// desks, seen by a virtual camera (vertical field of view 60 degrees, 640 x 480) with noise and
// uneven light. Two tables over tilt, page size (share of the frame width the page would take
// straight on) and blur (Gaussian sigma, pixels):
//   recognition  every frame on its own, as when the camera first sees the page;
//   tracking     the page found at a gentle angle, tilted to the row's angle over 12 frames and
//                held there (with a little shake) for 8 more; the held frames are counted.
// "ok5px" is the share of frames with the right page and every corner within 5 pixels of the
// truth, "wrong" the number of frames that reported another page, "ms" the median CPU time per
// frame on one core.
// A third table, "room", is a child's evening room and a cheap camera: each condition alone, then
// all of them together, on pages held at 10 to 45 degrees, every frame on its own. "ms" is the
// median, "mean" the mean; each frame of a row is followed by the clean row's frame of the same
// number, timed in the same stretch of time, and "clean" is the median of those, "xclean" the
// ratio of the two medians. `--repeat N` times every frame N times and keeps the least.
// `--misses 1` prints what the recognizer did on each frame it missed, `--each 1` a line per
// frame (which searches ran, how smeared and grainy it looked, what each step cost),
// `--set NAME=VALUE` changes one of the recognizer's settings (see setRecognizer below), for
// tuning.
// A fourth, "video", follows pages held up by a shaking hand under a flickering lamp, three
// seconds each (`--frames` videos): the share of frames placed within 5 px, the pages reported
// found and lost (each loss is found again later or ends the video), the worst video.
//   ar_accuracy [--frames N] [--seed S] [--tilts 0,10,...]
//               [--mode recognition|tracking|both|room|video|all] [--only NAME] [--save DIR]
//               [--misses 1] [--each 1] [--repeat N] [--set NAME=VALUE]...
// The generated pages of the build's asset folder are used when present (or those in
// BRIMVALE_PAGES_DIR), else procedural ones.

#include "engine/ar/DatasetBuilder.h"
#include "engine/ar/PageTracker.h"
#include "engine/media/MediaLibrary.h"
#include "tests/ar/support/SyntheticScene.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

using namespace bv;

namespace {

// CPU time of this thread: the one-core cost, whatever else runs on the machine
double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

const double Sizes[] = {0.5, 0.7, 0.9};
const double Blurs[] = {0.0, 0.8, 1.5};
constexpr double Tolerance = 5.0;

struct Book {
    std::vector<cv::Mat> pages;
    std::vector<std::vector<cv::Mat>> colorings; // a few per page
    std::shared_ptr<const PageRecognizer> recognizer;
};

struct Tally {
    int frames = 0, ok = 0, wrong = 0, missed = 0;
    std::vector<double> times;
    void add(const Tally& t) {
        frames += t.frames, ok += t.ok, wrong += t.wrong, missed += t.missed;
        times.insert(times.end(), t.times.begin(), t.times.end());
    }
    double median() {
        if (times.empty())
            return 0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
    double share() const { return frames ? 100.0 * ok / frames : 0; }
};

// One case: which page, how it is colored, the desk and the noise.
struct Draw {
    int page;
    const cv::Mat* picture;
    int desk;
    uint64_t noise;
};

Draw draw(const Book& book, cv::RNG& rng) {
    Draw d;
    d.page = rng.uniform(0, int(book.pages.size()));
    const auto& colorings = book.colorings[size_t(d.page)];
    d.picture = &colorings[size_t(rng.uniform(0, int(colorings.size())))];
    d.desk = rng.uniform(0, 1 << 30);
    d.noise = uint64_t(rng.uniform(0, 1 << 30));
    return d;
}

void judge(const std::vector<TargetObservation>& seen, int page, const PageCorners& truth,
           Tally& t) {
    bool right = false;
    for (const auto& o : seen) {
        if (o.status == TrackingStatus::Lost)
            continue;
        if (o.target != page) {
            ++t.wrong;
            continue;
        }
        right = true;
        if (artest::cornerError(o.corners, truth) <= Tolerance)
            ++t.ok;
    }
    if (!right)
        ++t.missed;
    ++t.frames;
}

bool showEach = false; // --each: one line per frame, what the recognizer did and what it cost

Tally recognitionCell(const Book& book, cv::RNG& rng, double tilt, double size, double blur,
                      int frames) {
    std::vector<Draw> draws;
    std::vector<artest::ViewParams> views;
    for (int f = 0; f < frames; ++f) {
        draws.push_back(draw(book, rng));
        views.push_back(artest::randomView(rng, tilt, size, blur));
    }
    std::vector<artest::SyntheticFrame> pictures(draws.size());
    cv::setNumThreads(cv::getNumberOfCPUs());
    cv::parallel_for_(cv::Range(0, frames), [&](const cv::Range& r) {
        for (int f = r.start; f < r.end; ++f)
            pictures[size_t(f)] = artest::renderView(
                *draws[size_t(f)].picture, artest::makeDesk({640, 480}, draws[size_t(f)].desk),
                views[size_t(f)], draws[size_t(f)].noise);
    });
    cv::setNumThreads(1);
    Tally t;
    for (int f = 0; f < frames; ++f) {
        // a tracker that has seen nothing yet: what it reports is the recognizer's first look
        PageTracker tracker(book.recognizer);
        const double start = threadMs();
        const auto seen = tracker.process(pictures[size_t(f)].bgr);
        t.times.push_back(threadMs() - start);
        const int ok = t.ok, missed = t.missed;
        judge(seen, draws[size_t(f)].page,
              PageRecognizer::corners(pictures[size_t(f)].homography,
                                      draws[size_t(f)].picture->size()),
              t);
        if (showEach) {
            const RecognizerStats& st = book.recognizer->lastStats();
            std::printf("  frame %.0f/%.2f/%.1f #%d %s %.2f ms | passes %d coarse %d squeezed %d "
                        "steep %d | anisotropy %.2f faint %.3f\n",
                        tilt, size, blur, f,
                        t.ok > ok           ? "ok"
                        : t.missed > missed ? "miss"
                                            : "off",
                        t.times.back(), st.passes, int(st.coarse), int(st.squeezed), int(st.steep),
                        st.anisotropy, st.faint);
        }
    }
    return t;
}

Tally trackingCell(const Book& book, cv::RNG& rng, double tilt, double size, double blur,
                   int sequences) {
    constexpr int Approach = 12, Hold = 8;
    struct Sequence {
        Draw draw;
        std::vector<artest::ViewParams> views;
        std::vector<artest::SyntheticFrame> pictures;
    };
    std::vector<Sequence> all(static_cast<size_t>(sequences));
    for (Sequence& s : all) {
        s.draw = draw(book, rng);
        const artest::ViewParams end = artest::randomView(rng, tilt, size, blur);
        for (int f = 0; f < Approach + Hold; ++f) {
            artest::ViewParams v = end;
            const double t = std::min(1.0, double(f) / (Approach - 1));
            v.tiltDeg = 10 + (tilt - 10) * t; // found at a gentle angle
            if (tilt < 10)
                v.tiltDeg = tilt;
            if (f >= Approach) {
                v.shift += cv::Point2d(rng.uniform(-2.0, 2.0), rng.uniform(-2.0, 2.0));
                v.rollDeg += rng.uniform(-0.5, 0.5);
            }
            s.views.push_back(v);
        }
    }
    cv::setNumThreads(cv::getNumberOfCPUs());
    cv::parallel_for_(cv::Range(0, sequences), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i) {
            Sequence& s = all[size_t(i)];
            const cv::Mat desk = artest::makeDesk({640, 480}, s.draw.desk);
            for (size_t f = 0; f < s.views.size(); ++f)
                s.pictures.push_back(
                    artest::renderView(*s.draw.picture, desk, s.views[f], s.draw.noise + f));
        }
    });
    cv::setNumThreads(1);
    Tally t;
    for (Sequence& s : all) {
        PageTracker tracker(book.recognizer);
        for (size_t f = 0; f < s.pictures.size(); ++f) {
            const double start = threadMs();
            const auto seen = tracker.process(s.pictures[f].bgr);
            const double spent = threadMs() - start;
            if (int(f) < Approach)
                continue;
            t.times.push_back(spent);
            judge(seen, s.draw.page,
                  PageRecognizer::corners(s.pictures[f].homography, s.draw.picture->size()), t);
        }
    }
    return t;
}

void table(const char* title, const Book& book, const std::vector<double>& tilts, int frames,
           int seed, Tally (*cell)(const Book&, cv::RNG&, double, double, double, int)) {
    std::printf("\n%s\n%5s %5s %4s | %6s %6s %6s | %7s\n", title, "tilt", "size", "blur", "ok5px",
                "wrong", "missed", "ms");
    cv::RNG rng{uint64_t(seed)};
    Tally total;
    std::vector<std::pair<double, double>> summary;
    for (double tilt : tilts) {
        Tally row;
        for (double size : Sizes)
            for (double blur : Blurs) {
                Tally t = cell(book, rng, tilt, size, blur, frames);
                std::printf("%5.0f %5.2f %4.1f | %5.1f%% %6d %6d | %7.2f\n", tilt, size, blur,
                            t.share(), t.wrong, t.missed, t.median());
                row.add(t);
            }
        std::printf("tilt %2.0f: %5.1f%% within 5 px, %d wrong, median %.2f ms\n", tilt,
                    row.share(), row.wrong, row.median());
        std::fflush(stdout);
        summary.emplace_back(tilt, row.share());
        total.add(row);
    }
    std::printf("%s summary:", title);
    for (const auto& [tilt, share] : summary)
        std::printf("  %.0f: %.1f%%", tilt, share);
    std::printf("\n%s: %d frames, %d with a wrong page\n", title, total.frames, total.wrong);
}

// One row of the room table: what it does to a case.
struct Condition {
    const char* name;
    bool dark = false;    // dark colorings
    double hand = 0;      // share of the page covered
    bool outside = false; // partly out of the picture
    void (*look)(artest::RoomLook&, cv::RNG&) = nullptr;
};

void dim(artest::RoomLook& r, cv::RNG& rng) {
    r.light = rng.uniform(0.35, 0.6);
}
void warm(artest::RoomLook& r, cv::RNG& rng) {
    r.cast = artest::warmLamp(rng).cast;
}
void cool(artest::RoomLook& r, cv::RNG& rng) {
    r.cast = artest::coolWindow(rng).cast;
}
void vignette(artest::RoomLook& r, cv::RNG& rng) {
    r.vignette = rng.uniform(0.3, 0.55);
}
void motion(artest::RoomLook& r, cv::RNG& rng) {
    r.motionLength = rng.uniform(5.0, 9.0);
    r.motionAngleDeg = rng.uniform(0.0, 180.0);
}
void noise(artest::RoomLook& r, cv::RNG& rng) {
    r.noiseSigma = rng.uniform(4.0, 8.0);
}
void jpeg(artest::RoomLook& r, cv::RNG&) {
    r.jpegQuality = 35;
}
void everything(artest::RoomLook& r, cv::RNG& rng) {
    dim(r, rng);
    (rng.uniform(0, 2) ? warm : cool)(r, rng);
    vignette(r, rng);
    motion(r, rng);
    noise(r, rng);
    jpeg(r, rng);
}

std::string saveFolder;  // --save: the first frames of each room row go there as PNG
bool showMisses = false; // --misses: what the recognizer did on each room frame it missed
int repeats = 1;         // --repeat: room frames are each timed this many times, the least kept

// One line per missed room frame: the case, then how far each page the recognizer tried got.
void printMiss(const char* row, int frame, int page, const artest::ViewParams& v,
               const artest::RoomLook& r, const RecognizerStats& st) {
    const std::vector<int>& first = st.matchesPerTarget[RecognizerSettings::FirstSearch];
    const std::vector<int>& steep = st.matchesPerTarget[RecognizerSettings::SteepSearch];
    std::printf("  miss %s #%d page %d tilt %.0f size %.2f light %.2f blur %.1f noise %.1f | "
                "anisotropy %.2f keypoints %d coarse %d squeezed %d steep %d agreeing %d/%d |",
                row, frame, page, v.tiltDeg, v.pageWidth, r.light, r.motionLength, r.noiseSigma,
                st.anisotropy, st.keypoints, int(st.coarse), int(st.squeezed), int(st.steep),
                size_t(page) < first.size() ? first[size_t(page)] : -1,
                size_t(page) < steep.size() ? steep[size_t(page)] : -1);
    for (const RecognizerStats::Attempt& a : st.attempts)
        std::printf(" %s%d:s%d/i%d/c%.2f/%.2f", a.target == page ? "*" : "", a.target, a.stage,
                    a.inliers, a.correlation, a.softCorrelation);
    std::printf("\n");
}

void save(const cv::Mat& bgr, const std::string& name) {
    std::vector<uint8_t> bytes;
    if (saveFolder.empty() || !media::encodeImage(bgr, ".png", 0, bytes))
        return;
    std::ofstream(saveFolder + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The frames of one room row, with their truth.
struct RoomFrames {
    struct Case {
        int page;
        cv::Mat picture;
        int desk;
        uint64_t noise;
        artest::ViewParams view;
        artest::RoomLook room;
    };
    std::vector<Case> cases;
    std::vector<artest::SyntheticFrame> pictures;
};

RoomFrames roomFrames(const Book& book, const Condition& c, int frames, int seed) {
    cv::RNG rng{uint64_t(seed)};
    RoomFrames row;
    for (int f = 0; f < frames; ++f) {
        const Draw d = draw(book, rng);
        RoomFrames::Case k{d.page, *d.picture, d.desk, d.noise, {}, {}};
        if (c.dark)
            k.picture = artest::colorInDark(book.pages[size_t(d.page)], seed * 977 + f);
        k.view = artest::randomView(rng, rng.uniform(10.0, 45.0), rng.uniform(0.5, 0.9),
                                    rng.uniform(0.0, 1.0));
        if (c.look) {
            c.look(k.room, rng);
            if (k.room.light != 1.0)
                k.view.gain = 1.0; // the room's light instead of the view's
        }
        if (c.hand > 0) {
            k.view.handCover = c.hand;
            k.view.handSeed = uint64_t(rng.uniform(0, 1 << 30));
        }
        if (c.outside)
            artest::pushPartlyOut(k.view, rng, rng.uniform(0.65, 0.8), k.picture.size());
        row.cases.push_back(std::move(k));
    }
    row.pictures.resize(row.cases.size());
    cv::setNumThreads(cv::getNumberOfCPUs());
    cv::parallel_for_(cv::Range(0, frames), [&](const cv::Range& r) {
        for (int f = r.start; f < r.end; ++f) {
            const RoomFrames::Case& k = row.cases[size_t(f)];
            row.pictures[size_t(f)] = artest::renderRoom(
                k.picture, artest::makeDesk({640, 480}, k.desk), k.view, k.room, k.noise);
        }
    });
    cv::setNumThreads(1);
    for (int f = 0; f < std::min(frames, 3); ++f)
        save(row.pictures[size_t(f)].bgr, std::string(c.name) + "-" + std::to_string(f));
    return row;
}

// The first look at one frame: its CPU time.
double firstLook(const Book& book, const cv::Mat& picture, std::vector<TargetObservation>& seen) {
    PageTracker tracker(book.recognizer);
    const double start = threadMs();
    seen = tracker.process(picture);
    return threadMs() - start;
}

// One row judged and timed. With `clean` given, each of its frames is timed next to the clean
// row's frame of the same number, into `cleanTimes`: the two are compared in the same stretch
// of time, whatever else the machine does meanwhile. With `repeats`, the whole row is timed that
// many times over, the two of a pair in turn first, and each frame keeps its least time: what
// the frame costs, without what the machine's other work added to one of its looks (a busy
// stretch of a few seconds then spoils one look of a frame, not all of them).
Tally roomRow(const Book& book, const Condition& c, const RoomFrames& row, const RoomFrames* clean,
              std::vector<double>& cleanTimes) {
    Tally t;
    RecognizerStats sum;
    int coarse = 0, squeezed = 0, steep = 0;
    const int frames = int(row.cases.size());
    std::vector<std::vector<TargetObservation>> seen(static_cast<size_t>(frames));
    std::vector<RecognizerStats> stats(static_cast<size_t>(frames));
    std::vector<TargetObservation> ignored;
    t.times.assign(size_t(frames), 1e300);
    if (clean)
        cleanTimes.assign(size_t(frames), 1e300);
    for (int r = 0; r < repeats; ++r)
        for (size_t f = 0; f < size_t(frames); ++f) {
            const bool cleanFirst = clean && r % 2 == 1;
            for (int turn = 0; turn < (clean ? 2 : 1); ++turn) {
                if ((turn == 0) == cleanFirst) {
                    cleanTimes[f] =
                        std::min(cleanTimes[f], firstLook(book, clean->pictures[f].bgr, ignored));
                } else {
                    t.times[f] =
                        std::min(t.times[f], firstLook(book, row.pictures[f].bgr, seen[f]));
                    stats[f] = book.recognizer->lastStats();
                }
            }
        }
    std::vector<double> anisos, faints;
    for (int f = 0; f < frames; ++f) {
        const RecognizerStats& st = stats[size_t(f)];
        anisos.push_back(st.anisotropy);
        faints.push_back(st.faint);
        sum.featureMs += st.featureMs, sum.matchMs += st.matchMs, sum.verifyMs += st.verifyMs;
        coarse += st.coarse, squeezed += st.squeezed, steep += st.steep;
        const int missed = t.missed;
        const RoomFrames::Case& k = row.cases[size_t(f)];
        judge(seen[size_t(f)], k.page,
              PageRecognizer::corners(row.pictures[size_t(f)].homography, k.picture.size()), t);
        if (showMisses && t.missed > missed)
            printMiss(c.name, f, k.page, k.view, k.room, st);
        if (showEach)
            std::printf("  frame %s #%d %s %.2f ms (clean %.2f) | passes %d coarse %d squeezed %d "
                        "steep %d | anisotropy %.2f faint %.3f | features %.2f "
                        "matching %.2f verifying %.2f (fits %.2f guided %.2f aligning %.2f "
                        "correlating %.2f) | fitted %d confirmed %d\n",
                        c.name, f, t.missed > missed ? "miss" : "ok", t.times[size_t(f)],
                        clean ? cleanTimes[size_t(f)] : t.times[size_t(f)], st.passes,
                        int(st.coarse), int(st.squeezed), int(st.steep), st.anisotropy, st.faint,
                        st.featureMs, st.matchMs, st.verifyMs, st.ransacMs, st.guidedMs, st.alignMs,
                        st.correlationMs, st.candidates,
                        int(std::count_if(st.attempts.begin(), st.attempts.end(),
                                          [](const auto& a) { return a.stage > 0; })));
        if (showEach) {
            // the case, then how far each page got, search by search (the row's page starred)
            std::printf("   tilt %.0f size %.2f blur %.1f light %.2f motion %.1f noise %.1f |",
                        k.view.tiltDeg, k.view.pageWidth, k.view.blurSigma, k.room.light,
                        k.room.motionLength, k.room.noiseSigma);
            for (const RecognizerStats::Attempt& a : st.attempts)
                std::printf(" %d%s%d:s%d/i%d/c%.2f/%.2f", a.search, a.target == k.page ? "*" : ".",
                            a.target, a.stage, a.inliers, a.correlation, a.softCorrelation);
            std::printf("\n");
        }
    }
    if (showMisses) {
        for (auto [name, v] : {std::pair{"anisotropy", &anisos}, std::pair{"faint", &faints}}) {
            std::sort(v->begin(), v->end());
            std::printf("  %s %s:", c.name, name);
            for (double q : {0.0, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 1.0})
                std::printf(" %.3f", (*v)[std::min(v->size() - 1, size_t(q * v->size()))]);
            std::printf("\n");
        }
    }
    if (showMisses)
        std::printf("  %s: coarser keypoints on %d frames, squeezed %d, steep views %d; per frame "
                    "features %.2f ms, matching %.2f, verifying %.2f\n",
                    c.name, coarse, squeezed, steep, sum.featureMs / frames, sum.matchMs / frames,
                    sum.verifyMs / frames);
    return t;
}

void roomTable(const Book& book, int frames, int seed, const std::string& only) {
    const std::vector<Condition> conditions = {
        {"clean"},
        {"dim", false, 0, false, dim},
        {"warm", false, 0, false, warm},
        {"cool", false, 0, false, cool},
        {"vignette", false, 0, false, vignette},
        {"motion", false, 0, false, motion},
        {"noise", false, 0, false, noise},
        {"jpeg35", false, 0, false, jpeg},
        {"dark", true},
        {"hand20", false, 0.2},
        {"hand33", false, 0.33},
        {"outside", false, 0, true},
        // the light and the camera together, on the usual colorings (a dark crayon now and then)
        {"all", false, 0, false, everything},
        // and each of the page's own troubles on top
        {"all+dark", true, 0, false, everything},
        {"all+hand20", false, 0.2, false, everything},
        {"all+hand33", false, 0.33, false, everything},
        {"all+outside", false, 0, true, everything},
    };
    std::printf("\nroom (tilt 10-45)\n%-12s | %6s %6s %6s | %7s %7s %7s %6s %6s\n", "condition",
                "ok5px", "wrong", "missed", "ms", "mean", "clean", "xclean", "paired");
    int wrong = 0;
    // every row its own seed, so a row reads the same whichever rows run with it
    const RoomFrames clean = roomFrames(book, conditions[0], frames, seed * 1000);
    for (size_t i = 0; i < conditions.size(); ++i) {
        const Condition& c = conditions[i];
        if (!only.empty() && only != c.name && i != 0)
            continue;
        std::vector<double> cleanTimes;
        Tally t = i == 0 ? roomRow(book, c, clean, nullptr, cleanTimes)
                         : roomRow(book, c, roomFrames(book, c, frames, seed * 1000 + int(i)),
                                   &clean, cleanTimes);
        double mean = 0;
        // "paired": the median over frames of each frame's time against its clean partner's
        Tally cleanTally, paired;
        for (size_t f = 0; f < t.times.size(); ++f) {
            mean += t.times[f] / double(t.times.size());
            paired.times.push_back(i == 0 ? 1.0 : t.times[f] / cleanTimes[f]);
        }
        const double median = t.median();
        cleanTally.times = i == 0 ? t.times : cleanTimes;
        const double cleanMedian = cleanTally.median();
        std::printf("%-12s | %5.1f%% %6d %6d | %7.2f %7.2f %7.2f %6.2f %6.2f\n", c.name, t.share(),
                    t.wrong, t.missed, median, mean, cleanMedian,
                    cleanMedian > 0 ? median / cleanMedian : 0.0, paired.median());
        std::fflush(stdout);
        wrong += t.wrong;
    }
    std::printf("room: %d frames a row, %d with a wrong page\n", frames, wrong);
}

} // namespace
// The hand-held videos: each page held up for three seconds, tracked from the first frame.
void videoTable(const Book& book, int videos, int seed) {
    struct Video {
        int page;
        std::vector<artest::SyntheticFrame> frames;
    };
    std::vector<Video> all(size_t(std::max(1, videos)));
    cv::setNumThreads(cv::getNumberOfCPUs());
    cv::parallel_for_(cv::Range(0, int(all.size())), [&](const cv::Range& r) {
        for (int v = r.start; v < r.end; ++v) {
            Video& video = all[size_t(v)];
            video.page = v % int(book.pages.size());
            const auto& colorings = book.colorings[size_t(video.page)];
            video.frames = artest::handHeldVideo(colorings[size_t(v) % colorings.size()],
                                                 artest::makeDesk({640, 480}, seed * 131 + v),
                                                 uint64_t(seed * 1000 + v));
        }
    });
    cv::setNumThreads(1);
    for (int f = 0; f < 3 && !all.empty(); ++f)
        save(all[0].frames[size_t(f * 30)].bgr, "video-" + std::to_string(f * 30));
    Tally total;
    int found = 0, lost = 0;
    double worst = 100;
    for (const Video& video : all) {
        PageTracker tracker(book.recognizer);
        Tally t;
        for (const artest::SyntheticFrame& frame : video.frames) {
            const double start = threadMs();
            const auto seen = tracker.process(frame.bgr);
            t.times.push_back(threadMs() - start);
            for (const auto& o : seen) {
                found += o.status == TrackingStatus::Found;
                lost += o.status == TrackingStatus::Lost;
            }
            judge(seen, video.page,
                  PageRecognizer::corners(frame.homography,
                                          book.colorings[size_t(video.page)][0].size()),
                  t);
        }
        worst = std::min(worst, t.share());
        total.add(t);
    }
    std::printf("\nhand-held video (%zu videos of 3 s)\n%6s %6s %6s | %6s %6s | %7s %7s\n",
                all.size(), "ok5px", "wrong", "missed", "found", "lost", "ms", "worst");
    std::printf("%5.1f%% %6d %6d | %6d %6d | %7.2f %6.1f%%\n", total.share(), total.wrong,
                total.missed, found, lost, total.median(), worst);
}

// --set NAME=VALUE: one of the recognizer's settings changed, for tuning.
bool setRecognizer(RecognizerSettings& s, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = assignment.substr(0, eq);
    const double v = std::atof(assignment.c_str() + eq + 1);
    SearchSettings& first = s.searches[RecognizerSettings::FirstSearch];
    SearchSettings& steep = s.searches[RecognizerSettings::SteepSearch];
    const std::pair<const char*, int*> ints[] = {
        {"features", &s.frameFeatures.maxFeatures},
        {"fastThreshold", &s.frameFeatures.fastThreshold},
        {"levels", &s.frameFeatures.levels},
        {"maxDistance", &s.maxDistance},
        {"votePeaks", &s.votePeaks},
        {"minMatches", &first.minMatches},
        {"maxCandidates", &first.maxCandidates},
        {"maxConfirmations", &first.maxConfirmations},
        {"steepMinMatches", &steep.minMatches},
        {"steepMaxCandidates", &steep.maxCandidates},
        {"steepMaxConfirmations", &steep.maxConfirmations},
        {"steepFinerLevels", &s.steepFinerLevels},
        {"steepFinerFeatures", &s.steepFinerFeatures},
        {"coarseShift", &s.coarseShift},
        {"coarseLevels", &s.coarseLevels},
        {"coarseFeatures", &s.coarseFeatures},
        {"smearFeatures", &s.smearFeatures},
        {"guidedRounds", &s.guidedRounds},
        {"minInliers", &s.minInliers},
    };
    for (const auto& [key, field] : ints)
        if (name == key) {
            *field = int(v);
            return true;
        }
    const std::pair<const char*, float*> floats[] = {
        {"ratio", &s.ratio},
        {"smearSqueeze", &s.smearSqueeze},
        {"smearedBelow", &s.smearedBelow},
        {"coarseFirstFaintAbove", &s.coarseFirstFaintAbove},
        {"slightlySmearedBelow", &s.slightlySmearedBelow},
        {"ransacThreshold", &s.ransacThreshold},
        {"refineRadius", &s.refineRadius},
        {"minInlierRatio", &s.minInlierRatio},
        {"minCorrelation", &s.minCorrelation},
        {"softCorrelationSigma", &s.softCorrelationSigma},
    };
    for (const auto& [key, field] : floats)
        if (name == key) {
            *field = float(v);
            return true;
        }
    return false;
}

int main(int argc, char** argv) {
    int frames = 20, seed = 1;
    RecognizerSettings settings;
    std::string mode = "both", only;
    std::vector<double> tilts = {0, 10, 20, 30, 40, 50, 60, 65, 70};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--frames")
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--seed")
            seed = std::atoi(argv[i + 1]);
        else if (flag == "--mode")
            mode = argv[i + 1];
        else if (flag == "--only")
            only = argv[i + 1];
        else if (flag == "--save")
            saveFolder = argv[i + 1];
        else if (flag == "--set") {
            if (!setRecognizer(settings, argv[i + 1])) {
                std::fprintf(stderr, "ar_accuracy: no recognizer setting %s\n", argv[i + 1]);
                return 1;
            }
        } else if (flag == "--repeat")
            repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--each")
            showEach = std::atoi(argv[i + 1]) != 0;
        else if (flag == "--misses")
            showMisses = std::atoi(argv[i + 1]) != 0;
        else if (flag == "--tilts") {
            tilts.clear();
            for (const char* p = argv[i + 1]; *p;) {
                char* end = nullptr;
                const double v = std::strtod(p, &end);
                if (end == p)
                    break;
                tilts.push_back(v);
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            std::fprintf(
                stderr,
                "usage: ar_accuracy [--frames N] [--seed S] [--tilts 0,10,...] "
                "[--mode recognition|tracking|both|room|video|all] [--only NAME] [--save DIR] "
                "[--misses 1] [--each 1] [--repeat N] [--set NAME=VALUE]...\n");
            return 1;
        }
    }
    cv::setNumThreads(cv::getNumberOfCPUs());
    bool real = false;
    Book book;
    book.pages = artest::loadPages(20, &real);
    const auto started = std::chrono::steady_clock::now();
    PageDataset dataset;
    DatasetBuilder builder;
    for (size_t i = 0; i < book.pages.size(); ++i) {
        dataset.add(*builder.measure(std::to_string(i), book.pages[i], 2000, 1351));
        for (int c = 0; c < 3; ++c)
            book.colorings.resize(book.pages.size()),
                book.colorings[i].push_back(
                    artest::colorIn(book.pages[i], int(i) * 10 + c + seed * 1000));
    }
    book.recognizer = std::make_shared<PageRecognizer>(std::move(dataset), settings);
    std::printf("pages: %s; dataset and recognizer ready in %.1f s\n",
                real ? "the generated book" : "procedural",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    const bool all = mode == "all";
    if (mode == "recognition" || mode == "both" || all)
        table("recognition", book, tilts, frames, seed, recognitionCell);
    if (mode == "tracking" || mode == "both" || all)
        table("tracking", book, tilts, std::max(1, frames / 4), seed + 1, trackingCell);
    if (mode == "room" || all)
        roomTable(book, frames * 5, seed, only);
    if (mode == "video" || all)
        videoTable(book, frames, seed);
    return 0;
}
