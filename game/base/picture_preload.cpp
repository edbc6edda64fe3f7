#include "game/base/picture_preload.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/runtime/director.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace game {

namespace {
constexpr unsigned kMaxWorkers = 4;
constexpr int kMaxSide = 16384;  // the decoder refuses larger pictures (with a log line), so leave those to it
constexpr int kWorkerNice = 10;  // the engine thread's frames come first on a busy core
// A wasm build without pthreads cannot start a thread at all.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif

unsigned usableCores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Workers start when pictures wait and end when none is left: a thread that stays would keep a
// host runtime it read assets through (the JVM) from shutting down.
class ThreadPoolExecutor : public PictureDecodeExecutor {
public:
    ThreadPoolExecutor(PicturePreload& preload, unsigned workers) : preload_(preload), count_(workers) {}
    ~ThreadPoolExecutor() override { stop(); }

    void wake() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        if (stop_ || running_ > 0) return;  // running workers look again before they end
        for (auto& t : threads_) t.join();  // all past their last look: ending now
        threads_.clear();
        running_ = count_;
        for (unsigned i = 0; i < count_; ++i) threads_.emplace_back([this] { run(); });
    }

    void stop() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
    }

private:
    void run() {
#ifdef __linux__
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
#endif
        sk::setThreadLogMuted(true);
        unsigned seen = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen = generation_;
        }
        for (;;) {
            while (!stopping() && preload_.decodeNext()) {
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_ || generation_ == seen) {
                --running_;
                return;
            }
            seen = generation_;
        }
    }
    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stop_;
    }

    PicturePreload& preload_;
    const unsigned count_;
    std::mutex mutex_;
    unsigned generation_ = 0, running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

class FrameBudgetExecutor : public PictureDecodeExecutor {
public:
    explicit FrameBudgetExecutor(PicturePreload& preload) : preload_(preload) {}
    void wake() override {}
    void frame() override {
        const auto begin = std::chrono::steady_clock::now();
        sk::setThreadLogMuted(true);  // the cache reports a picture that fails, as for workers
        while (preload_.decodeNext() &&
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() < kFrameBudgetMs) {
        }
        sk::setThreadLogMuted(false);
    }
    void stop() override {}

private:
    PicturePreload& preload_;
};
}  // namespace

std::unique_ptr<PictureDecodeExecutor> makeFrameBudgetExecutor(PicturePreload& preload) {
    return std::make_unique<FrameBudgetExecutor>(preload);
}

std::unique_ptr<PictureDecodeExecutor> makeThreadPoolExecutor(PicturePreload& preload, unsigned workers) {
    return std::make_unique<ThreadPoolExecutor>(preload, std::max(1u, workers));
}

PicturePreload& PicturePreload::shared() {
    // Never destroyed, and its workers are not joined at exit: a host runtime may already be
    // shutting down then (the JVM runs exit() on its own VM thread, and a worker inside or
    // detaching from it waits for ever). A worker left running touches only what is never
    // destroyed (this preload, the asset source and the log in sk::files and sk::log, whose
    // lines it mutes) and the host it reads through, so exit() can tear the statics down under
    // it; the process's end takes the threads. A host that ends on its own terms calls stop().
    static PicturePreload* preload = [] {
        auto* p = new PicturePreload();
        sk::Director::get().textureCache().setPreloaded(p);
        return p;
    }();
    return *preload;
}

PicturePreload::~PicturePreload() {
    cancel();
    if (executor_) executor_->stop();
}

void PicturePreload::stop() {
    cancel();
    setExecutor(nullptr);
}

void PicturePreload::setExecutor(std::unique_ptr<PictureDecodeExecutor> executor) {
    if (executor_) executor_->stop();
    executor_ = std::move(executor);
    if (executor_ && running()) executor_->wake();
}

void PicturePreload::start(std::vector<std::string> pictures) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> keep = pictures;
        std::sort(keep.begin(), keep.end());
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            const bool listed = std::binary_search(keep.begin(), keep.end(), it->first);
            if (listed) {
                it->second.wanted = true;
                ++it;
            } else if (it->second.state == State::Decoding) {
                it->second.wanted = false;
                ++it;
            } else {
                it = jobs_.erase(it);
            }
        }
        order_.clear();
        auto& cache = sk::Director::get().textureCache();
        for (auto& name : pictures) {
            auto [it, added] = jobs_.try_emplace(name);
            if (added) holdCached(cache, name, it->second);
            if (it->second.state == State::Waiting &&
                std::find(order_.begin(), order_.end(), name) == order_.end())
                order_.push_back(std::move(name));
        }
        std::reverse(order_.begin(), order_.end());  // taken from the back
        if (order_.empty()) return;
    }
    wakeExecutor();
}

bool PicturePreload::holdCached(const sk::TextureCache& cache, const std::string& name, Job& job) {
    // On screen now and wanted next (the fade's mask, the panel's buttons from level to level):
    // the same texture, already decoded and on the GPU, outlives the cache clearing between them.
    // Not a placeholder for a missing picture: the cache reports that again for each screen.
    if (!cache.contains(name) || !sk::files::assetExists(name)) return false;
    job.texture = cache.cached(name);
    job.state = State::Done;
    return true;
}

void PicturePreload::wakeExecutor() {
    if (!executor_)
        executor_ = kWorkerThreads ? makeThreadPoolExecutor(*this, std::clamp(usableCores() - 1, 1u, kMaxWorkers))
                                   : makeFrameBudgetExecutor(*this);
    executor_->wake();
}

void PicturePreload::add(const std::vector<std::string>& pictures) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool added = false;
        auto& cache = sk::Director::get().textureCache();
        for (const auto& name : pictures) {
            auto [it, fresh] = jobs_.try_emplace(name);
            it->second.wanted = true;
            if (!fresh || holdCached(cache, name, it->second)) continue;
            order_.insert(order_.begin(), name);  // taken from the back: after what waits already
            added = true;
        }
        if (!added) return;
    }
    wakeExecutor();
}

std::optional<sk::Image> PicturePreload::decode(const std::string& name) {
    // Quietly: a missing name is reported once, by the cache, on the engine thread.
    auto bytes = sk::files::readAssetQuietly(name);
    if (!bytes) return std::nullopt;
    auto size = sk::readPngSize(bytes->data(), bytes->size());
    if (!size || size->first > kMaxSide || size->second > kMaxSide) return std::nullopt;
    return sk::decodePng(bytes->data(), bytes->size(), true);
}

void PicturePreload::finish(const std::string& name, std::optional<sk::Image> image) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = jobs_.find(name);
        if (it != jobs_.end()) {
            if (!it->second.wanted || !image) {
                jobs_.erase(it);
            } else {
                it->second.state = State::Done;
                it->second.image = std::move(image);
            }
        }
    }
    finished_.notify_all();
}

bool PicturePreload::decodeNext() {
    std::string name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!order_.empty()) {
            name = std::move(order_.back());
            order_.pop_back();
            auto it = jobs_.find(name);
            if (it != jobs_.end() && it->second.state == State::Waiting) {
                it->second.state = State::Decoding;
                break;
            }
            name.clear();
        }
        if (name.empty()) return false;
    }
    finish(name, decode(name));
    return true;
}

sk::RefPtr<sk::Texture> PicturePreload::textureOf(const std::string& name, Job& job) {
    if (!job.texture && job.image) {
        job.texture = sk::Texture::fromImage(std::move(*job.image), name);
        job.image.reset();
    }
    return job.texture;
}

void PicturePreload::visitDecoded(sk::TextureVisitor& visitor) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [name, job] : jobs_) {
        if (job.state != State::Done) continue;
        if (auto tex = textureOf(name, job); tex && !visitor.visit(*tex)) return;
    }
}

sk::RefPtr<sk::Texture> PicturePreload::take(const std::string& name) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = jobs_.find(name);
    if (it == jobs_.end()) return nullptr;
    if (it->second.state == State::Waiting) {
        // Not started yet: faster here than waiting for a worker to get to it. Muted, so a
        // failure is reported once, by the cache's own attempt.
        it->second.state = State::Decoding;
        lock.unlock();
        sk::setThreadLogMuted(true);
        auto image = decode(name);
        sk::setThreadLogMuted(false);
        lock.lock();
        jobs_.erase(name);
        lock.unlock();
        finished_.notify_all();
        return image ? sk::Texture::fromImage(std::move(*image), name) : nullptr;
    }
    finished_.wait(lock, [&] {
        auto j = jobs_.find(name);
        return j == jobs_.end() || j->second.state != State::Decoding;
    });
    it = jobs_.find(name);
    if (it == jobs_.end()) return nullptr;
    auto tex = textureOf(name, it->second);
    jobs_.erase(it);
    return tex;
}

void PicturePreload::finish() {
    // Help with what still waits, then wait for what is being decoded.
    sk::setThreadLogMuted(true);
    while (decodeNext()) {
    }
    sk::setThreadLogMuted(false);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] {
        return std::none_of(jobs_.begin(), jobs_.end(), [](const auto& j) { return j.second.state == State::Decoding; });
    });
}

size_t PicturePreload::adopt() {
    finish();
    std::vector<std::pair<std::string, sk::RefPtr<sk::Texture>>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [name, job] : jobs_)
            if (auto tex = textureOf(name, job)) ready.emplace_back(name, std::move(tex));
        jobs_.clear();
        order_.clear();
    }
    size_t added = 0;
    auto& cache = sk::Director::get().textureCache();
    for (auto& [name, tex] : ready) {
        if (cache.contains(name)) continue;
        cache.add(name, tex);
        ++added;
    }
    return added;
}

void PicturePreload::cancel() {
    std::unique_lock<std::mutex> lock(mutex_);
    order_.clear();
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (it->second.state == State::Decoding) {
            it->second.wanted = false;
            ++it;
        } else {
            it = jobs_.erase(it);
        }
    }
    finished_.wait(lock, [&] { return jobs_.empty(); });
}

size_t PicturePreload::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

bool PicturePreload::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& j) { return j.second.state != State::Done; });
}

void PicturePreload::frame() {
    if (executor_) executor_->frame();
}

}  // namespace game
