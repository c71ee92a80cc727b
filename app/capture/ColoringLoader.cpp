#include "app/capture/ColoringLoader.h"
#include "app/capture/ColoringSaver.h"

#include "app/frame/PublicValue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "app/capture/Brimvale.h"
#include "app/capture/ColoringFile.h"
#include "app/capture/TextureManager.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Texture2D.h"

namespace brimvale {
namespace {

int g_threads = 0;

enum class SlotState { Waiting, Ready, Failed };

struct Slot {
    int index = 0;
    SlotState state = SlotState::Waiting;
    bv::Image picture;
    std::shared_ptr<bv::Texture2D> texture;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buffer; // room for the texture, made by the main thread (see run)
};

// A coloring file is never larger than its picture stored without compression.
constexpr size_t MaxColoringFileBytes = size_t{32} << 20;

// Why a coloring cannot be used; empty when it can. An owned dinosaur whose file is missing is
// the ordinary case of a capture that was not saved (or a process killed before the save).
std::string readColoring(const std::string& path, std::vector<uint8_t>& bytes) {
    std::string why;
    if (!bv::readFileLimited(path, MaxColoringFileBytes, bytes, why)) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return path + " is missing";
        return path + " cannot be read (" + why + ")";
    }
    if (bytes.empty())
        return path + " is empty";
    int w = 0, h = 0;
    // refused before decoding: a small file can announce a picture of gigabytes
    if (!bv::peekImageSize(bytes.data(), bytes.size(), w, h))
        return path + " is not a picture";
    if (w != Brimvale::TextureWidth || h != Brimvale::TextureHeight)
        return path + " is " + std::to_string(w) + "x" + std::to_string(h) + ", not a " +
               std::to_string(Brimvale::TextureWidth) + "x" +
               std::to_string(Brimvale::TextureHeight) + " coloring";
    return {};
}

struct Handlers {
    const std::function<void(int, bv::Image&&, std::vector<uint8_t>&&)>* picture = nullptr;
    const std::function<void(int, std::shared_ptr<bv::Texture2D>&&, std::vector<uint8_t>&&)>*
        texture = nullptr;
    int maxSide = 0; // textures halved down to this (0: full size)
};

int run(const std::vector<int>& dinoIndexes, const Handlers& handlers);

// Has the system map a block's pages in one call, which costs less than the faults of writing
// them one by one (about 5.5 against 9 ms for a picture here); a kernel without it leaves them
// to the faults.
void mapPages(void* block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(block) + bytes) & ~(page - 1);
    if (block && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)block, (void)bytes;
#endif
}

size_t coloringPictureBytes() {
    return bv::Texture2D::bytesWithLevels(Brimvale::TextureWidth, Brimvale::TextureHeight,
                                          bv::TextureFormat::RGBA8, false);
}

// A coloring as a texture with its levels, and some room for the driver's own layout.
size_t coloringTextureBytes() {
    return bv::Texture2D::bytesWithLevels(Brimvale::TextureWidth, Brimvale::TextureHeight,
                                          bv::TextureFormat::RGBA8, true) +
           (256u << 10);
}

} // namespace

std::string ColoringLoader::coloringPath(int dinoIndex) {
    return coloringFilePath(dinoIndex);
}

std::vector<int> ColoringLoader::ownedDinos(int count) {
    std::vector<int> owned;
    for (int i = 0; i < count; ++i)
        if (PublicValue::GetOnDinos(i) != 0)
            owned.push_back(i);
    return owned;
}

void ColoringLoader::setThreads(int threads) {
    g_threads = std::max(0, threads);
}

int ColoringLoader::threads() {
    if (g_threads > 0)
        return g_threads;
    unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw, 1u, 4u));
}

int ColoringLoader::load(
    const std::vector<int>& dinoIndexes,
    const std::function<void(int, bv::Image&&, std::vector<uint8_t>&&)>& apply) {
    Handlers h;
    h.picture = &apply;
    return run(dinoIndexes, h);
}

int ColoringLoader::loadTextures(
    const std::vector<int>& dinoIndexes,
    const std::function<void(int, std::shared_ptr<bv::Texture2D>&&, std::vector<uint8_t>&&)>& apply,
    int maxSide) {
    Handlers h;
    h.texture = &apply;
    h.maxSide = maxSide;
    return run(dinoIndexes, h);
}

namespace {

// A worker's part for one coloring: its file read and decoded into the slot's buffer, and its
// texture made when the caller wants textures. False (after one log line) to skip it.
bool loadColoring(Slot& s, const Handlers& handlers, std::vector<uint8_t>& bytes,
                  bv::Image& picture, std::shared_ptr<bv::Texture2D>& texture) {
    const std::string path = ColoringLoader::coloringPath(s.index);
    // decoded into the room made for it: the pages the picture will cover are mapped here
    // rather than on the render thread once the buffer is driver storage (the rest only once
    // the driver takes it, so that it is not resident any earlier)
    picture.pixels = std::move(s.buffer);
    mapPages(picture.pixels.data(), std::min(picture.pixels.capacity(), coloringPictureBytes()));
    // a failure here must reach the main thread as a skip, not end the program
    try {
        if (std::string why = readColoring(path, bytes); !why.empty()) {
            bv::Log::info("Coloring of dinosaur " + std::to_string(s.index) + " skipped: " + why);
            return false;
        }
        if (!bv::decodeImage(bytes, picture)) {
            bv::Log::info("Coloring of dinosaur " + std::to_string(s.index) + " skipped: " + path +
                          " is not a picture");
            return false;
        }
        if (!handlers.texture)
            return true;
        texture = prepareColoringTexture(s.index, std::move(picture), handlers.maxSide);
        return texture != nullptr;
    } catch (const std::exception& e) {
        bv::Log::info("Coloring of dinosaur " + std::to_string(s.index) + " skipped: " + e.what());
        return false;
    }
}

// The main thread's part: the coloring handed to the caller. False when the caller threw.
bool applyColoring(int index, const Handlers& handlers, bv::Image& picture,
                   std::shared_ptr<bv::Texture2D>& texture, std::vector<uint8_t>& bytes) {
    try {
        if (handlers.texture)
            (*handlers.texture)(index, std::move(texture), std::move(bytes));
        else
            (*handlers.picture)(index, std::move(picture), std::move(bytes));
        return true;
    } catch (const std::exception& e) {
        bv::Log::info("Coloring of dinosaur " + std::to_string(index) +
                      " not applied: " + e.what());
        return false;
    }
}

// Kept whole: the workers, the claim window and the buffer hand-off between the main thread and
// the workers share one set of locals and one memory argument, which reads best in one place.
int run(const std::vector<int>& dinoIndexes, const Handlers& handlers) {
    // a capture just made may still be on its way to its file
    ColoringSaver::waitUntilWritten();
    if (dinoIndexes.empty())
        return 0;
    std::vector<Slot> slots(dinoIndexes.size());
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].index = dinoIndexes[i];

    // A texture halved on its worker gets new, smaller pixels there: the full picture it was
    // decoded into is the largest thing a worker holds, so two at a time keep the memory down
    // (twenty halved colorings still take about 0.2 s).
    const bool halved =
        handlers.texture && handlers.maxSide > 0 &&
        (Brimvale::TextureWidth > handlers.maxSide || Brimvale::TextureHeight > handlers.maxSide);
    const int workers =
        std::min<int>(halved ? std::min(ColoringLoader::threads(), 2) : ColoringLoader::threads(),
                      static_cast<int>(slots.size()));
    // pictures claimed but not yet taken by the main thread, each 10.8 MB once decoded (14.4 MB
    // as a texture with its levels): one per worker and the one the main thread waits for next
    const size_t window = static_cast<size_t>(workers) + 1;
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextClaim = 0, consumed = 0;

    auto work = [&] {
        for (;;) {
            size_t mine;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return nextClaim >= slots.size() || nextClaim < consumed + window;
                });
                if (nextClaim >= slots.size())
                    return;
                mine = nextClaim++;
            }
            Slot& s = slots[mine];
            std::vector<uint8_t> bytes;
            bv::Image picture;
            std::shared_ptr<bv::Texture2D> texture;
            const bool ok = loadColoring(s, handlers, bytes, picture, texture);
            {
                std::lock_guard lock(mutex);
                s.picture = std::move(picture);
                s.texture = std::move(texture);
                s.bytes = std::move(bytes);
                s.state = ok ? SlotState::Ready : SlotState::Failed;
            }
            changed.notify_all();
        }
    };

    // The render thread gives each texture fresh storage; with a software rasterizer that is
    // memory the system must clear and map page by page, as long as the copy itself or longer.
    // So each texture's pixels are decoded into a buffer the main thread allocates, and a
    // buffer is freed only after the next buffer is made and before the next texture's storage
    // is: the allocator then hands that storage the freed buffer, already mapped, while the new
    // buffer's pages are faulted in on a worker. (A buffer freed any earlier would go to the next
    // buffer instead.) Only the main thread's allocator arena can be shared like this. A halved
    // texture's storage is a quarter of its picture's: no buffers are made for it then.
    const size_t textureBytes = handlers.texture && !halved ? coloringTextureBytes() : 0;
    auto makeRoom = [&](std::vector<uint8_t>& buffer) {
        try {
            buffer.reserve(textureBytes);
        } catch (const std::bad_alloc&) {
            // the decoder allocates for itself then
        }
    };
    std::optional<bv::Texture2D::ReleaseBatch> batch;
    if (handlers.texture)
        batch.emplace();
    if (textureBytes) {
#ifdef __GLIBC__
        // glibc maps blocks above its threshold afresh and unmaps them when freed; freeing one
        // raises the threshold past it, so the buffers and the storage come from the heap
        std::free(std::malloc(textureBytes + (1u << 20)));
#endif
        for (size_t j = 0; j < std::min(window, slots.size()); ++j)
            makeRoom(slots[j].buffer);
    }

    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i)
        pool.emplace_back(work);

    int applied = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        bv::Image picture;
        std::shared_ptr<bv::Texture2D> texture;
        std::vector<uint8_t> bytes;
        bool ok;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slots[i].state != SlotState::Waiting; });
            ok = slots[i].state == SlotState::Ready;
            picture = std::move(slots[i].picture);
            texture = std::move(slots[i].texture);
            bytes = std::move(slots[i].bytes);
        }
        // the workers must be joined whatever the caller does with a picture
        if (ok && applyColoring(slots[i].index, handlers, picture, texture, bytes))
            ++applied;
        std::vector<uint8_t> next;
        if (textureBytes && i + window < slots.size())
            makeRoom(next);
        bool allClaimed;
        {
            std::lock_guard lock(mutex);
            if (next.capacity())
                slots[i + window].buffer = std::move(next);
            consumed = i + 1;
            allClaimed = nextClaim >= slots.size();
        }
        changed.notify_all();
        if (batch) {
            // what the workers freed (levels, file bytes) waits for their next picture; once
            // every picture is claimed it goes back to the system, while no freed buffer is
            // among it yet
            if (allClaimed)
                bv::Texture2D::trimFreedMemory();
            batch->release();
        }
    }
    for (auto& t : pool)
        t.join();
    return applied;
}

} // namespace

} // namespace brimvale
