#pragma once

// Every settings key that has accessors, in one table. Each row expands into a
// getter and a setter of AppSettings and into one entry of settingsKeyTable(),
// which the settings dialog and the tests walk.
//
// X(type, getter, setter, key, default, limits, setter kind, change signal)
//   type:    Bool, Int, Float, String, StringList, Colour, Shape
//   limits:  lim::none(), lim::range(lo, hi), lim::oneOf(fallback, allowed...),
//            lim::lowBits(n) (0 reads as all n bits)
//   kind:    Notifying, Quiet, Plain, Always (writes and emits on every call),
//            NotifyingRaw (compares the argument before limiting it)
//   signal:  SIG(name) or NOSIG
//
// Defaults and limits are expressions, evaluated on every call, so the
// memory-dependent ones follow StartupFacts.

#define VESK_SETTINGS_KEYS(X)                                                                              \
    /* general/ and interface/ */                                                                         \
    X(Bool, autoBackupEnabled, setAutoBackupEnabled, "general/autoBackupEnabled", true, lim::none(),          \
      Notifying, SIG(autoBackupEnabledChanged))                                                           \
    X(Bool, autoSaveEnabled, setAutoSaveEnabled, "general/autoSaveEnabled", true, lim::none(), Notifying,     \
      SIG(autoSaveEnabledChanged))                                                                        \
    X(String, backupDirectoryOverride, setBackupDirectoryOverride, "general/backupDirectoryOverride",         \
      QString(), lim::none(), Plain, NOSIG)                                                               \
    X(Int, backupIntervalMinutes, setBackupIntervalMinutes, "general/backupIntervalMinutes", 10,             \
      lim::range(1, 120), Notifying, SIG(backupIntervalChanged))                                          \
    X(String, defaultDocumentDirectory, setDefaultDocumentDirectory, "general/defaultDocumentDirectory",      \
      QString(), lim::none(), Plain, NOSIG)                                                               \
    X(Int, defaultExportQuality, setDefaultExportQuality, "general/defaultExportQuality", 90,                 \
      lim::range(1, 100), Plain, NOSIG)                                                                   \
    X(Int, maxBackupCopies, setMaxBackupCopies, "general/maxBackupCopies", 5, lim::range(1, 50), Plain,       \
      NOSIG)                                                                                              \
    X(Int, recentFilesCount, setRecentFilesCount, "general/recentFilesCount", 10, lim::range(0, 30), Always,  \
      SIG(recentFilesCountChanged))                                                                       \
    X(Bool, saveReminderEnabled, setSaveReminderEnabled, "general/saveReminderEnabled", true, lim::none(),    \
      Notifying, SIG(saveReminderEnabledChanged))                                                         \
    X(Int, undoMemoryBudgetMB, setUndoMemoryBudgetMB, "general/undoMemoryBudgetMB",                           \
      defaultUndoMemoryBudgetMB(), lim::range(64, maxUndoMemoryBudgetMB()), Notifying,                    \
      SIG(undoMemoryBudgetChanged))                                                                       \
    X(Bool, unsavedRecoveryEnabled, setUnsavedRecoveryEnabled, "general/unsavedRecoveryEnabled", true,        \
      lim::none(), Notifying, SIG(unsavedRecoveryEnabledChanged))                                         \
    X(String, updateManifestUrl, setUpdateManifestUrl, "general/updateManifestUrl", QString(), lim::none(),   \
      Plain, NOSIG)                                                                                       \
    X(Int, iconStyle, setIconStyle, "interface/iconStyle", 0, lim::range(0, 1), Notifying,                    \
      SIG(iconStyleChanged))                                                                              \
    X(Int, lastSettingsTab, setLastSettingsTab, "interface/lastSettingsTab", 0, lim::none(), Quiet, NOSIG)    \
    X(Bool, osFullscreen, setOsFullscreen, "interface/osFullscreen", false, lim::none(), Quiet, NOSIG)        \
    X(Int, overlayCornerRadius, setOverlayCornerRadius, "interface/overlayCornerRadius", 11,                  \
      lim::range(0, 24), Notifying, SIG(overlayCornerRadiusChanged))                                      \
    X(Int, paintTimerFormat, setPaintTimerFormat, "interface/paintTimerFormat", 0, lim::range(0, 1),          \
      Notifying, SIG(paintTimerFormatChanged))                                                            \
    X(Bool, paintTimerVisible, setPaintTimerVisible, "interface/paintTimerVisible", true, lim::none(),        \
      Notifying, SIG(paintTimerVisibleChanged))                                                           \
    X(Int, interfaceScalePercent, setInterfaceScalePercent, "interface/scalePercent", 100,                    \
      lim::range(50, 200), Quiet, NOSIG)                                                                  \
    X(Int, uiTheme, setUiTheme, "interface/uiTheme", 0, lim::oneOf(0, 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14), \
      Notifying, SIG(uiThemeChanged))                                                                     \
    /* canvas/, roundCanvas/, navigator/, textureEditor/ */                                               \
    X(Bool, brushPixelMode, setBrushPixelMode, "canvas/brushPixelMode", false, lim::none(), Notifying,        \
      SIG(brushPixelModeChanged))                                                                         \
    X(Colour, canvasBorderColour, setCanvasBorderColour, "canvas/canvasBorderColour",                         \
      QColor(0x2c, 0x2c, 0x2c), lim::none(), Notifying, SIG(canvasBorderChanged))                         \
    X(Bool, canvasBorderEnabled, setCanvasBorderEnabled, "canvas/canvasBorderEnabled", false, lim::none(),    \
      Notifying, SIG(canvasBorderChanged))                                                                \
    X(Bool, canvasShadowEnabled, setCanvasShadowEnabled, "canvas/canvasShadowEnabled", true, lim::none(),     \
      Notifying, SIG(canvasShadowChanged))                                                                \
    X(Colour, crosshairColour, setCrosshairColour, "canvas/crosshairColour", QColor(0xcc, 0xcc, 0xcc),        \
      lim::none(), Notifying, SIG(crosshairAppearanceChanged))                                            \
    X(Int, crosshairOpacity, setCrosshairOpacity, "canvas/crosshairOpacity", 50, lim::range(0, 100),          \
      Notifying, SIG(crosshairAppearanceChanged))                                                         \
    X(Int, crosshairScope, setCrosshairScope, "canvas/crosshairScope", 0, lim::range(0, 2), Notifying,        \
      SIG(crosshairAppearanceChanged))                                                                    \
    X(Int, cursorMode, setCursorMode, "canvas/cursorMode", 0, lim::range(0, 6), Notifying,                    \
      SIG(cursorModeChanged))                                                                             \
    X(Int, cursorModeMask, setCursorModeMask, "canvas/cursorModeMask", 127, lim::lowBits(7), Notifying,       \
      SIG(cursorModeMaskChanged))                                                                         \
    X(Colour, defaultBackgroundColour, setDefaultBackgroundColour, "canvas/defaultBackgroundColour",          \
      QColor(0xff, 0xff, 0xff), lim::none(), Plain, NOSIG)                                                \
    X(Shape, defaultCanvasShape, setDefaultCanvasShape, "canvas/defaultCanvasShape", CanvasShape::Rectangle,  \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Bool, eyedropperHideBrushCursor, setEyedropperHideBrushCursor, "canvas/eyedropperHideBrushCursor",      \
      false, lim::none(), Plain, NOSIG)                                                                   \
    X(Int, eyedropperSampleSize, setEyedropperSampleSize, "canvas/eyedropperSampleSize", 1, lim::none(),      \
      Notifying, SIG(eyedropperSampleSizeChanged))                                                        \
    X(Bool, eyedropperShowSwatches, setEyedropperShowSwatches, "canvas/eyedropperShowSwatches", true,         \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Int, eyedropperSwatchDistance, setEyedropperSwatchDistance, "canvas/eyedropperSwatchDistance", 60,      \
      lim::range(0, 300), Plain, NOSIG)                                                                   \
    X(Int, eyedropperSwatchSide, setEyedropperSwatchSide, "canvas/eyedropperSwatchSide", 0, lim::range(0, 2), \
      Plain, NOSIG)                                                                                       \
    X(Int, eyedropperSwatchSize, setEyedropperSwatchSize, "canvas/eyedropperSwatchSize", 30,                  \
      lim::range(6, 160), Plain, NOSIG)                                                                   \
    X(Int, canvasFilterMode, setCanvasFilterMode, "canvas/filterMode", 1, lim::range(0, 1), Notifying,        \
      SIG(canvasFilterModeChanged))                                                                       \
    X(Int, greyscaleProofMode, setGreyscaleProofMode, "canvas/greyscaleProofMode", 0, lim::range(0, 2),       \
      Notifying, SIG(greyscaleProofModeChanged))                                                          \
    X(Int, lassoCursorMode, setLassoCursorMode, "canvas/lassoCursorMode", 0, lim::range(0, 2), Notifying,     \
      SIG(lassoCursorModeChanged))                                                                        \
    X(Int, lassoCursorModeMask, setLassoCursorModeMask, "canvas/lassoCursorModeMask", 7, lim::lowBits(3),     \
      Notifying, SIG(cursorModeMaskChanged))                                                              \
    X(Bool, newLayersHueBlending, setNewLayersHueBlending, "canvas/newLayersHueBlending", false, lim::none(), \
      Notifying, SIG(newLayersHueBlendingChanged))                                                        \
    X(Int, workspaceBackground, setWorkspaceBackground, "canvas/workspaceBackground", 2, lim::range(0, 3),    \
      Notifying, SIG(workspaceBackgroundChanged))                                                         \
    X(Colour, workspaceBackgroundColour, setWorkspaceBackgroundColour, "canvas/workspaceBackgroundColour",    \
      QColor(0x2e, 0x2e, 0x30), lim::none(), Notifying, SIG(workspaceBackgroundChanged))                  \
    X(Colour, roundCanvasCustomColour, setRoundCanvasCustomColour, "roundCanvas/customColour",                \
      QColor(0, 0, 0), lim::none(), Notifying, SIG(roundCanvasFillChanged))                               \
    X(Int, roundCanvasFillMode, setRoundCanvasFillMode, "roundCanvas/fillMode", 0, lim::range(0, 3),          \
      NotifyingRaw, SIG(roundCanvasFillChanged))                                                          \
    X(Colour, navigatorCameraBorderColour, setNavigatorCameraBorderColour, "navigator/cameraBorderColour",    \
      QColor(0x35, 0x35, 0x35), lim::none(), Notifying, SIG(navigatorBorderChanged))                      \
    X(Int, navigatorCameraBorderThickness, setNavigatorCameraBorderThickness,                                 \
      "navigator/cameraBorderThickness", 1, lim::range(1, 8), Notifying, SIG(navigatorBorderChanged))     \
    X(Bool, navigatorCameraBorderVisible, setNavigatorCameraBorderVisible, "navigator/cameraBorderVisible",   \
      true, lim::none(), Notifying, SIG(navigatorBorderChanged))                                          \
    X(Bool, navigatorFlipWhenMirrored, setNavigatorFlipWhenMirrored, "navigator/flipWhenMirrored", true,      \
      lim::none(), Quiet, NOSIG)                                                                          \
    X(Colour, textureEditorGuideColour, setTextureEditorGuideColour, "textureEditor/guideColour",             \
      QColor(0xc6, 0x5c, 0xff), lim::none(), Quiet, NOSIG)                                                \
    X(Int, textureEditorGuideMode, setTextureEditorGuideMode, "textureEditor/guideMode", 1, lim::range(0, 2), \
      Quiet, NOSIG)                                                                                       \
    /* input/ */                                                                                          \
    X(Int, altDragRateSpeedPct, setAltDragRateSpeedPct, "input/altDragRateSpeedPct", 100,                     \
      lim::range(25, 400), Plain, NOSIG)                                                                  \
    X(Int, altDragSizeSpeedPct, setAltDragSizeSpeedPct, "input/altDragSizeSpeedPct", 100,                     \
      lim::range(25, 400), Plain, NOSIG)                                                                  \
    X(Bool, blendSamplesBackground, setBlendSamplesBackground, "input/blendSamplesBackground", false,         \
      lim::none(), Notifying, SIG(blendSamplesBackgroundChanged))                                         \
    X(Bool, blockWindowsInk, setBlockWindowsInk, "input/blockWindowsInk", false, lim::none(), Quiet, NOSIG)   \
    X(Int, brushAngleStepDegrees, setBrushAngleStepDegrees, "input/brushAngleStepDegrees", 15,                \
      lim::range(1, 90), Plain, NOSIG)                                                                    \
    X(Bool, brushStabiliserCatchUp, setBrushStabiliserCatchUp, "input/brushStabiliserCatchUp", true,          \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Int, brushStabiliserMode, setBrushStabiliserMode, "input/brushStabiliserMode", 0, lim::range(0, 2),     \
      Plain, NOSIG)                                                                                       \
    X(Int, brushStabiliserStringLength, setBrushStabiliserStringLength, "input/brushStabiliserStringLength",  \
      40, lim::range(5, 300), Plain, NOSIG)                                                               \
    X(Int, brushStabiliserWindow, setBrushStabiliserWindow, "input/brushStabiliserWindow", 8,                 \
      lim::range(2, 60), Plain, NOSIG)                                                                    \
    X(Int, defaultDragAxisAttribute, setDefaultDragAxisAttribute, "input/defaultDragAxisAttribute", 1,        \
      lim::range(0, 3), Notifying, SIG(defaultDragAxisAttributeChanged))                                  \
    X(Int, lineSnapDirections, setLineSnapDirections, "input/lineSnapDirections", 8,                          \
      lim::oneOf(8, 4, 8, 16, 24), Quiet, NOSIG)                                                          \
    X(Int, numberKeyMode2, setNumberKeyMode2, "input/numberKeyMode2", 0, lim::range(0, 2), Notifying,         \
      SIG(numberKeyModeChanged))                                                                          \
    X(Int, numberKeyScope, setNumberKeyScope, "input/numberKeyScope", 2, lim::range(0, 3), Notifying,         \
      SIG(numberKeyScopeChanged))                                                                         \
    X(Int, penApi, setPenApi, "input/penApi", 0, lim::oneOf(0, 0, 1, 2), Notifying, SIG(penInputModeChanged)) \
    X(Int, penSideButton, setPenSideButton, "input/penSideButton", 1, lim::oneOf(1, 0, 1, 2), Notifying,      \
      SIG(penSideButtonChanged))                                                                          \
    X(Float, pressureCurveGamma, setPressureCurveGamma, "input/pressureCurveGamma", 1.0f,                     \
      lim::range(0.1f, 4.0f), Notifying, SIG(pressureCurveChanged))                                       \
    X(Int, rightClickMode, setRightClickMode, "input/rightClickMode", 0, lim::range(0, 1), Notifying,         \
      SIG(rightClickModeChanged))                                                                         \
    X(Int, scrollWheelSpeedPct, setScrollWheelSpeedPct, "input/scrollWheelSpeedPct", 100,                     \
      lim::range(25, 400), Plain, NOSIG)                                                                  \
    X(Int, zoomWheelSpeedPct, setZoomWheelSpeedPct, "input/zoomWheelSpeedPct", 100, lim::range(25, 400),      \
      Plain, NOSIG)                                                                                       \
    /* performance/ */                                                                                    \
    X(Bool, brushDabBatching, setBrushDabBatching, "performance/brushDabBatching", true, lim::none(),         \
      Notifying, SIG(brushBatchingChanged))                                                               \
    X(Int, fpsCap, setFpsCap, "performance/fpsCap", 0, lim::none(), Notifying, SIG(fpsCapChanged))            \
    X(Int, gpuTileCacheMB, setGpuTileCacheMB, "performance/gpuTileCacheMB", defaultGpuTileCacheMB(),          \
      lim::range(256, maxGpuTileCacheMB()), Notifying, SIG(tilePagingSettingsChanged))                    \
    X(String, historyScratchDirectory, setHistoryScratchDirectory, "performance/historyScratchDirectory",     \
      QString(), lim::none(), Notifying, SIG(historySettingsChanged))                                     \
    X(Bool, historyScratchEnabled, setHistoryScratchEnabled, "performance/historyScratchEnabled", false,      \
      lim::none(), Notifying, SIG(historySettingsChanged))                                                \
    X(Int, historyScratchMaxGB, setHistoryScratchMaxGB, "performance/historyScratchMaxGB", 8,                 \
      lim::range(1, 256), Notifying, SIG(historySettingsChanged))                                         \
    X(Bool, tilePagingEnabled, setTilePagingEnabled, "performance/tilePagingEnabled", false, lim::none(),     \
      Notifying, SIG(tilePagingSettingsChanged))                                                          \
    X(Int, tileRamBudgetMB, setTileRamBudgetMB, "performance/tileRamBudgetMB", defaultTileRamBudgetMB(),      \
      lim::range(256, 262144), Notifying, SIG(tilePagingSettingsChanged))                                 \
    X(Bool, tileScratchEnabled, setTileScratchEnabled, "performance/tileScratchEnabled", true, lim::none(),   \
      Notifying, SIG(tilePagingSettingsChanged))                                                          \
    X(Int, tileScratchMaxGB, setTileScratchMaxGB, "performance/tileScratchMaxGB", 32, lim::range(1, 1024),    \
      Notifying, SIG(tilePagingSettingsChanged))                                                          \
    X(Int, tileSize, setTileSize, "performance/tileSize", 512, lim::oneOf(512, 128, 256, 512), Notifying,     \
      SIG(tileSizeChanged))                                                                               \
    X(Bool, undoCompression, setUndoCompression, "performance/undoCompression", true, lim::none(), Notifying, \
      SIG(historySettingsChanged))                                                                        \
    X(Bool, vsyncEnabled, setVsyncEnabled, "performance/vsyncEnabled", true, lim::none(), Notifying,          \
      SIG(vsyncChanged))                                                                                  \
    /* brush/, colour/, gallery/, quickBrushes/, quickmask/, recording/ */                                \
    X(Int, brushBrowserViewMode, setBrushBrowserViewMode, "brush/browserViewMode", 2, lim::range(0, 3),       \
      Plain, NOSIG)                                                                                       \
    X(Bool, cloneSampleBackground, setCloneSampleBackground, "brush/cloneSampleBackground", false,            \
      lim::none(), Notifying, SIG(cloneSampleBackgroundChanged))                                          \
    X(Bool, classicDiscHudPicker, setClassicDiscHudPicker, "colour/classicDiscHudPicker", false, lim::none(), \
      Notifying, SIG(classicDiscHudPickerChanged))                                                        \
    X(Float, reduceBrightness, setReduceBrightness, "colour/reduceBrightness", 0.95f, lim::range(0.5f, 1.0f), \
      Plain, NOSIG)                                                                                       \
    X(Bool, sketchbookArrowPageKeys, setSketchbookArrowPageKeys, "gallery/arrowPageKeys", false, lim::none(), \
      Notifying, SIG(sketchbookArrowPageKeysChanged))                                                     \
    X(Bool, sketchbookExclusivePages, setSketchbookExclusivePages, "gallery/exclusivePages", true,            \
      lim::none(), Notifying, SIG(sketchbookExclusivePagesChanged))                                       \
    X(StringList, galleryIgnoredFiles, setGalleryIgnoredFiles, "gallery/ignoredFiles", QStringList(),         \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Int, galleryMode, setGalleryMode, "gallery/mode", 1, lim::range(0, 1), Plain, NOSIG)                    \
    X(StringList, galleryObscuredFiles, setGalleryObscuredFiles, "gallery/obscuredFiles", QStringList(),      \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Bool, pagePreloadEnabled, setPagePreloadEnabled, "gallery/pagePreload", true, lim::none(), Plain,       \
      NOSIG)                                                                                              \
    X(Int, pagePreloadBudgetMB, setPagePreloadBudgetMB, "gallery/pagePreloadBudgetMB",                        \
      defaultPagePreloadBudgetMB(), lim::range(0, 262144), Plain, NOSIG)                                  \
    X(StringList, galleryWatchedFolders, setGalleryWatchedFolders, "gallery/watchedFolders", QStringList(),   \
      lim::none(), Always, SIG(galleryWatchedFoldersChanged))                                             \
    X(Int, quickBrushFavouriteCount, setQuickBrushFavouriteCount, "quickBrushes/favouriteCount", 5,           \
      lim::range(1, 100), Notifying, SIG(quickBrushBarChanged))                                           \
    X(Bool, quickBrushFavouritesAbove, setQuickBrushFavouritesAbove, "quickBrushes/favouritesAbove", false,   \
      lim::none(), Notifying, SIG(quickBrushBarChanged))                                                  \
    X(Int, quickBrushRecentCount, setQuickBrushRecentCount, "quickBrushes/recentCount", 8, lim::range(1, 100), \
      Notifying, SIG(quickBrushBarChanged))                                                               \
    X(Bool, quickBrushBarVisible, setQuickBrushBarVisible, "quickBrushes/visible", false, lim::none(),        \
      Notifying, SIG(quickBrushBarVisibleChanged))                                                        \
    X(Bool, quickMaskTransformAsMask, setQuickMaskTransformAsMask, "quickmask/transformAsMask", true,         \
      lim::none(), Notifying, SIG(quickMaskTransformAsMaskChanged))                                       \
    X(Int, timelapseAspectMode, setTimelapseAspectMode, "recording/aspectMode", 0, lim::range(0, 2), Plain,   \
      NOSIG)                                                                                              \
    X(Bool, recordingCaptureCanvasView, setRecordingCaptureCanvasView, "recording/captureCanvasView", true,   \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Bool, recordingCaptureFullCanvas, setRecordingCaptureFullCanvas, "recording/captureFullCanvas", true,   \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Bool, recordingCaptureWindow, setRecordingCaptureWindow, "recording/captureWindow", true, lim::none(),  \
      Plain, NOSIG)                                                                                       \
    X(String, recordingFfmpegPath, setRecordingFfmpegPath, "recording/ffmpegPath", QString(), lim::none(),    \
      Plain, NOSIG)                                                                                       \
    X(String, recordingFramesDirectory, setRecordingFramesDirectory, "recording/framesDirectory", QString(),  \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Int, recordingFullCanvasMinEdge, setRecordingFullCanvasMinEdge, "recording/fullCanvasMinEdge", 2000,    \
      lim::range(256, 8192), Plain, NOSIG)                                                                \
    X(Int, recordingIntervalSeconds, setRecordingIntervalSeconds, "recording/intervalSeconds", 10,            \
      lim::range(1, 600), Notifying, SIG(recordingIntervalChanged))                                       \
    X(Bool, timelapseIntroPreview, setTimelapseIntroPreview, "recording/introPreview", true, lim::none(),     \
      Plain, NOSIG)                                                                                       \
    X(Int, recordingJpegQuality, setRecordingJpegQuality, "recording/jpegQuality", 90, lim::range(1, 100),    \
      Plain, NOSIG)                                                                                       \
    X(Colour, timelapseMatteColour, setTimelapseMatteColour, "recording/matteColour", QColor(0, 0, 0),        \
      lim::none(), Plain, NOSIG)                                                                          \
    X(Int, recordingMaxCanvasEdge, setRecordingMaxCanvasEdge, "recording/maxCanvasEdge", 4096,                \
      lim::range(512, 16384), Plain, NOSIG)                                                               \
    X(Int, recordingOutputFps, setRecordingOutputFps, "recording/outputFps", 20, lim::range(1, 120), Plain,   \
      NOSIG)                                                                                              \
    X(Bool, recordingEnabledDefault, setRecordingEnabledDefault, "recording/recordNewByDefault", false,       \
      lim::none(), Notifying, SIG(recordingEnabledDefaultChanged))                                        \
    X(Bool, recordingSkipUnchanged, setRecordingSkipUnchanged, "recording/skipUnchanged", true, lim::none(),  \
      Plain, NOSIG)
