#pragma once

#include <cstdint>
#include <memory>

namespace vesk {

class Layer;

// One layer's filter stack as the undo history keeps it. What a filter is belongs to the
// filters subsystem: the history only copies stacks, counts their filters (for its memory
// charge) and hands them back, so it holds them through this small owned handle. Copying
// the handle deep-copies the stack (every filter cloned, its enabled flag kept); an empty
// handle is a stack without filters.
class HistoryFilterStack {
public:
    // Implemented by the filters subsystem over its own list of filter entries.
    class Content {
    public:
        virtual ~Content() = default;
        virtual std::unique_ptr<Content> clone() const = 0;
        virtual int32_t filterCount() const = 0;
    };

    HistoryFilterStack() = default;
    explicit HistoryFilterStack(std::unique_ptr<Content> content) : content_(std::move(content)) {}
    HistoryFilterStack(const HistoryFilterStack& other)
        : content_(other.content_ ? other.content_->clone() : nullptr) {}
    HistoryFilterStack& operator=(const HistoryFilterStack& other) {
        if (this != &other)
            content_ = other.content_ ? other.content_->clone() : nullptr;
        return *this;
    }
    HistoryFilterStack(HistoryFilterStack&&) noexcept = default;
    HistoryFilterStack& operator=(HistoryFilterStack&&) noexcept = default;

    int32_t size() const { return content_ ? content_->filterCount() : 0; }
    bool empty() const { return size() == 0; }
    const Content* content() const { return content_.get(); }
    Content* content() { return content_.get(); }

private:
    std::unique_ptr<Content> content_;
};

// The document's filter stacks by layer, as the filters subsystem keeps them; the history
// installs stacks through it when a filter step is undone or redone. Main thread only.
class HistoryFilterStacks {
public:
    virtual ~HistoryFilterStacks() = default;
    // Replaces the layer's stack (an empty stack removes it).
    virtual void setStack(const Layer* layer, HistoryFilterStack stack) = 0;
};

} // namespace vesk
