#!/usr/bin/env bash
# Installs what is missing, builds with assertions on and runs every test.
#   --sanitize   build with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan)
#   --tsan       build with ThreadSanitizer (build/tsan) and run the tests of the threaded code;
#                -R picks other tests. Only the selected tests' executables are built.
#   other arguments go to ctest (for example -L engine or -R settings)
# VESK_JOBS caps the build and test parallelism (default: every core).
# VESK_PSD_TESTDATA names the folder of the whole collection of real PSD and PSB files (.ci/run
# sets it); without it the tests that walk real files read the few in tests/data/psd, and the
# summary after the run names them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sanitize=0
tsan=0
ctest_args=()
for a in "$@"; do
    case "$a" in
    --sanitize) sanitize=1 ;;
    --tsan) tsan=1 ;;
    *) ctest_args+=("$a") ;;
    esac
done
if [ $sanitize -eq 1 ] && [ $tsan -eq 1 ]; then
    echo "--sanitize and --tsan cannot share a build: run them one after the other" >&2
    exit 2
fi

# The code that runs work on other threads: the tile pager, the history worker, the save queue,
# the parallel-for users, gallery thumbnails, the timelapse recorder and export, lasso paint
# tasks, the GPU read-back copies, the proxy downsample's kept workers, the log writer and the clipboard's encoder, the widgets'
# worker helper, the brush stroke preview's pool, the filter dialog's preview rows, the
# palette search, the adjustment row plan, the stroke's parallel passes and batched dabs, the GL driver preload
# and the window's file reads behind a progress box.
tsan_tests='^test_(tile|tile_pager|history|history_apply|history_structure|save_queue|wip_save|parallel_for'
tsan_tests+='|dab_span|filters|filter_kernels|filter_undo|adjustments|brush_texture|stroke_passes|pickup_cache|image_resize'
tsan_tests+='|magic_wand|group_flatten|transform_resampler|gradient_tool|psd_reader|psd_writer|wip_format'
tsan_tests+='|gallery_index|page_preloader|timelapse_recorder|timelapse_export_job|lasso_paint_commit'
tsan_tests+='|canvas_lasso_paint|readback_ring|canvas_proxies|proxy_workers|app_log|clipboard_image'
tsan_tests+='|run_on_worker|brush_stroke_preview|filter_dialog|quantise|adjust_commands|document_stroke'
tsan_tests+='|platform|main_window_opening_gl)$'

vesk_ensure_packages "${VESK_PACKAGES[@]}"

build_targets=()
if [ $tsan -eq 1 ]; then
    build="$VESK_ROOT/build/tsan"
    vesk_configure "$build" RelWithDebInfo -DVESK_TSAN=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g"
    # Qt is not built with ThreadSanitizer; what it reports inside Qt's own code is listed,
    # with the reason, in tsan.supp. Every report fails the test (exit code 66).
    # die_after_fork=0: QProcess starts its child with a vfork-like clone that shares the
    # sanitizer's memory, so the child's fork flag is seen by the parent and its next thread
    # would end the test.
    export TSAN_OPTIONS="suppressions=$VESK_ROOT/scripts/tsan.supp:second_deadlock_stack=1:history_size=4:die_after_fork=0"
    has_selection=0
    for a in "${ctest_args[@]}"; do
        case "$a" in -R | -L | -E | -LE | -I) has_selection=1 ;; esac
    done
    [ $has_selection -eq 1 ] || ctest_args+=(-R "$tsan_tests")
    # A ThreadSanitizer build of all of it is long: build only the executables the run takes.
    # (a test that runs a script has no executable of its own).
    mapfile -t selected < <(cd "$build" && ctest -N "${ctest_args[@]}" | sed -n 's/^ *Test *#[0-9]*: *//p')
    declare -A known=()
    while IFS= read -r t; do
        known["$t"]=1
    done < <(cmake --build "$build" -- -t targets all | sed 's/:.*//')
    for t in "${selected[@]}"; do
        if [ -n "${known[$t]:-}" ]; then build_targets+=("$t"); fi
    done
    if [ ${#build_targets[@]} -eq 0 ]; then
        echo "No test matches: ${ctest_args[*]}" >&2
        exit 2
    fi
elif [ $sanitize -eq 1 ]; then
    build="$VESK_ROOT/build/asan"
    vesk_configure "$build" RelWithDebInfo -DVESK_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
    build="$VESK_ROOT/build/test"
    # Release optimisation with assertions kept on; line tables only (-g1): a backtrace keeps its
    # files and lines, and the objects are a fifth of the size, so linking the tests is quick.
    vesk_configure "$build" RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1"
fi
if [ ${#build_targets[@]} -gt 0 ]; then
    cmake --build "$build" -j "$(vesk_jobs)" --target "${build_targets[@]}"
else
    cmake --build "$build" -j "$(vesk_jobs)"
fi

# OpenGL tests need an X display with Mesa's llvmpipe; start one when there is none.
vesk_start_xvfb 90 120
export LIBGL_ALWAYS_SOFTWARE=1
# The display above gives a 4.5 context, so a GL test that finds none fails instead of skipping.
export VESK_REQUIRE_GL=1

# The tests run in the build folder: a relative collection folder is the caller's.
if [ -n "${VESK_PSD_TESTDATA:-}" ]; then
    VESK_PSD_TESTDATA="$(realpath -m "$VESK_PSD_TESTDATA")"
    export VESK_PSD_TESTDATA
fi
# A test that read tests/data/psd in place of the collection leaves a note in its artefact folder;
# the notes of earlier runs are cleared first.
find "$build/test-artifacts" -name psd-subset-only.txt -delete 2>/dev/null || true

status=0
(cd "$build" && ctest --output-on-failure -j "$(vesk_jobs)" "${ctest_args[@]}") || status=$?

# ctest shows nothing of a passing test: say here which tests did not read the whole collection.
mapfile -t subset_only < <(find "$build/test-artifacts" -name psd-subset-only.txt 2>/dev/null |
    sed 's|/psd-subset-only.txt$||; s|.*/||' | sort)
if [ ${#subset_only[@]} -gt 0 ]; then
    echo "Read only the PSD files in tests/data/psd (VESK_PSD_TESTDATA is not set): ${subset_only[*]}"
elif [ -n "${VESK_PSD_TESTDATA:-}" ]; then
    echo "The tests that walk real PSD files read the collection in $VESK_PSD_TESTDATA"
fi

# The shell thumbnail library is a Windows DLL: built with mingw-w64 and tested under wine.
if [ -x "$VESK_ROOT/scripts/test-thumbnail.sh" ] && [ ${#ctest_args[@]} -eq 0 ] && [ $tsan -eq 0 ]; then
    "$VESK_ROOT/scripts/test-thumbnail.sh" || status=$?
fi
exit $status
