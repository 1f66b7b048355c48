// A per-thread pointer with a release step when its thread ends.
#pragma once

#include <pthread.h>

namespace quillon {

class ThreadSlotKey {
public:
    using Release = void (*)(void*);

    // Creates the key; `release` runs at thread end for a non-null slot.
    bool create(Release release) noexcept {
        created_ = pthread_key_create(&key_, release) == 0;
        return created_;
    }
    // Deletes the key; slot values still set are not released by it.
    void destroy() noexcept {
        if (created_) pthread_key_delete(key_);
        created_ = false;
    }
    void* get() const noexcept { return created_ ? pthread_getspecific(key_) : nullptr; }
    bool set(void* value) noexcept { return created_ && pthread_setspecific(key_, value) == 0; }
    bool created() const noexcept { return created_; }

private:
    pthread_key_t key_{};
    bool created_ = false;
};

}  // namespace quillon
