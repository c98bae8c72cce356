#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vesk::test {

// Answers the next modal widget of type T that exec() opens: polls the event loop (which the
// modal loop keeps running) until such a widget is the active modal one and shown, then stops
// and hands it to `answer`, which clicks its real buttons. Watching ends with the timer; a
// watch whose dialog never opens answers nothing.
template <typename T> std::unique_ptr<QTimer> answerModal(std::function<void(T*)> answer) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, t, [t, answer = std::move(answer)] {
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!widget || !widget->isVisible())
            return;
        t->stop();
        answer(widget);
    });
    timer->start();
    return timer;
}

} // namespace vesk::test
