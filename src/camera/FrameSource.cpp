/*
 * Picks the TFrameSource the program builds and holds the camera position shared across the
 * program. MakeFrameSource uses a factory a test has installed, else the generated test pattern
 * when QUILLO_TEST_CAMERA is set, else Qt Multimedia. CameraNames asks a freshly made source, and
 * TCameraChoice keeps one index and signals each change to whoever listens.
 */
#include "FrameSource.h"

#include "MultimediaFrameSource.h"
#include "PatternFrameSource.h"

namespace quillo {

namespace {
std::function<std::unique_ptr<TFrameSource>(QObject*)>& Factory() {
    // A function-local static, so there is one factory for the whole run; it stays empty until
    // SetFrameSourceFactory is called.
    static std::function<std::unique_ptr<TFrameSource>(QObject*)> factory;
    return factory;
}
}  // namespace

std::unique_ptr<TFrameSource> MakeFrameSource(QObject* aParent) {
    if (Factory()) return Factory()(aParent);
    if (qEnvironmentVariableIsSet("QUILLO_TEST_CAMERA"))
        return std::make_unique<TPatternFrameSource>(aParent);
    return std::make_unique<TMultimediaFrameSource>(aParent);
}

void SetFrameSourceFactory(std::function<std::unique_ptr<TFrameSource>(QObject*)> aFactory) {
    Factory() = std::move(aFactory);
}

QStringList CameraNames() {
    // The source is built only to be asked for its list, and it is destroyed on return.
    return MakeFrameSource()->cameras();
}

void TCameraChoice::setIndex(int aIndex) {
    // Signals only on a real change, so setting the current index again emits nothing.
    if (aIndex == FIndex) return;
    FIndex = aIndex;
    Q_EMIT indexChanged(aIndex);
}

int TCameraChoice::usable(int aCount) const {
    if (aCount <= 0) return -1;
    // For example, a choice of 3 with 2 cameras gives 0, a choice of -1 gives 0, and any choice
    // with 0 cameras gives -1.
    return FIndex >= 0 && FIndex < aCount ? FIndex : 0;
}

TCameraChoice& CameraChoice() {
    static TCameraChoice choice;
    return choice;
}

}  // namespace quillo
