// GlobalHotKey, a key combination caught wherever the focus is (an X11 key grab on the root
// window).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Other platforms have none: registering fails and the caller keeps its in-window key.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    explicit GlobalHotKey(QObject* aParent = nullptr);
    ~GlobalHotKey() override;

    // Ctrl + F10. False when the platform has no global keys or another program holds it.
    bool registerCtrlF10();
    bool nativeEventFilter(const QByteArray& aEventType, void* aMessage, qintptr* aResult) override;

  Q_SIGNALS:
    void activated();

  private:
    void release();
    void* FConnection = nullptr;
    quint32 FRoot = 0;
    quint8 FKeycode = 0;
};
