#include "app/capture/ColoringLoader.h"

#include "app/frame/PublicValue.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/capture/TextureManager.h"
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
};

// One allocation of the file's size and one read (growing a buffer byte by byte would copy a
// 2 MB file a dozen times); streams that cannot tell their size are read to the end.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream fs(path, std::ios::binary | std::ios::ate);
    if (!fs)
        return false;
    const std::streamoff size = fs.tellg();
    if (size > 0 && fs.seekg(0)) {
        bytes.resize(static_cast<size_t>(size));
        fs.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(static_cast<size_t>(fs.gcount()));
        return !fs.bad();
    }
    fs.clear();
    fs.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(fs), std::istreambuf_iterator<char>());
    return !fs.bad();
}

struct Handlers {
    const std::function<void(int, bv::Image&&, std::vector<uint8_t>&&)>* picture = nullptr;
    const std::function<void(int, std::shared_ptr<bv::Texture2D>&&, std::vector<uint8_t>&&)>*
        texture = nullptr;
};

int run(const std::vector<int>& dinoIndexes, const Handlers& handlers);

} // namespace

std::string ColoringLoader::coloringPath(int dinoIndex) {
    return bv::Paths::privateDir() + "/dino_" + std::to_string(dinoIndex) + ".png";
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

int ColoringLoader::loadTextures(const std::vector<int>& dinoIndexes,
                                 const std::function<void(int, std::shared_ptr<bv::Texture2D>&&,
                                                          std::vector<uint8_t>&&)>& apply) {
    Handlers h;
    h.texture = &apply;
    return run(dinoIndexes, h);
}

namespace {

int run(const std::vector<int>& dinoIndexes, const Handlers& handlers) {
    if (dinoIndexes.empty())
        return 0;
    std::vector<Slot> slots(dinoIndexes.size());
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].index = dinoIndexes[i];

    const int workers = std::min<int>(ColoringLoader::threads(), static_cast<int>(slots.size()));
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
            std::string path = ColoringLoader::coloringPath(s.index);
            std::vector<uint8_t> bytes;
            bv::Image picture;
            std::shared_ptr<bv::Texture2D> texture;
            bool ok = false;
            // a failure here must reach the main thread as a skip, not end the program
            try {
                if (!readFile(path, bytes) || bytes.empty())
                    bv::Log::info("Coloring of dinosaur " + std::to_string(s.index) +
                                  " skipped: " + path + " cannot be read");
                else if (!bv::decodeImage(bytes, picture))
                    bv::Log::info("Coloring of dinosaur " + std::to_string(s.index) +
                                  " skipped: " + path + " is not a picture");
                else if (!handlers.texture)
                    ok = true;
                else
                    ok = (texture = prepareColoringTexture(s.index, std::move(picture))) != nullptr;
            } catch (const std::exception& e) {
                bv::Log::info("Coloring of dinosaur " + std::to_string(s.index) +
                              " skipped: " + e.what());
                ok = false;
            }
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
            consumed = i + 1;
        }
        changed.notify_all();
        if (!ok)
            continue;
        // the workers must be joined whatever the caller does with a picture
        try {
            if (handlers.texture)
                (*handlers.texture)(slots[i].index, std::move(texture), std::move(bytes));
            else
                (*handlers.picture)(slots[i].index, std::move(picture), std::move(bytes));
            ++applied;
        } catch (const std::exception& e) {
            bv::Log::info("Coloring of dinosaur " + std::to_string(slots[i].index) +
                          " not applied: " + e.what());
        }
    }
    for (auto& t : pool)
        t.join();
    return applied;
}

} // namespace

} // namespace brimvale
