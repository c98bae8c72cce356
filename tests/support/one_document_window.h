#pragma once

#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/undo_controller.h"

namespace vesk::test {

// The least window the undo commands need: the one document.
class OneDocumentWindow : public UndoWindow {
public:
    explicit OneDocumentWindow(Document& doc) : doc_(doc) {}
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }

private:
    Document& doc_;
};

} // namespace vesk::test
