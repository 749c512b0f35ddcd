/*
 * Stands in for a camera with drawn frames. It lists a single camera, and once started, a 100 ms
 * timer emits a new numbered frame, about ten a second, until stop.
 */
#include "PatternFrameSource.h"

#include <QColor>
#include <QFont>
#include <QPainter>

TPatternFrameSource::TPatternFrameSource(QObject* aParent) : TFrameSource(aParent) {
    FTimer.setInterval(100);
    connect(&FTimer, &QTimer::timeout, this, [this] { Q_EMIT frameReady(Frame(++FNumber)); });
}

QStringList TPatternFrameSource::cameras() const {
    return {QStringLiteral("Câmera de teste (quadros gerados)")};
}

bool TPatternFrameSource::start(int aIndex) {
    if (aIndex != 0) return false;
    FTimer.start();
    // The first frame is sent at once, so the picture appears without waiting for the timer.
    Q_EMIT frameReady(Frame(++FNumber));
    return true;
}

void TPatternFrameSource::stop() {
    // FNumber is kept, so numbering continues after a restart.
    FTimer.stop();
}

QImage TPatternFrameSource::Frame(int aNumber, const QSize& aSize) {
    QImage image(aSize, QImage::Format_RGB32);
    // The hue steps 7 degrees per frame; for example, frame 10 has hue 70.
    image.fill(QColor::fromHsv((aNumber * 7) % 360, 160, 220));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = aSize.width(), h = aSize.height();
    // A ball that moves, so that a live picture is seen to be live.
    const int x = (aNumber * 9) % (w + 80) - 40;
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(x, h / 2), h / 8, h / 8);
    p.setPen(Qt::black);
    QFont font = p.font();
    // The text is a twelfth of the frame height but at least 10 pixels, which gives 40 for a
    // height of 480.
    font.setPixelSize(std::max(10, h / 12));
    p.setFont(font);
    p.drawText(QRect(0, 0, w, h / 4), Qt::AlignCenter, QStringLiteral("Quadro %1").arg(aNumber));
    return image;
}
