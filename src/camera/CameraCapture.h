// TfrmCamCap, the modal window that takes photos with a camera and hands the JPEG files back to the
// screen that opened it.
#pragma once

#include "FrameSource.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

enum TQtdFotos { qfOne, qfMult };
enum TQtdVideos { qvOne, qvMult, qvNone };

// The live picture: the latest frame, fitted, or a line saying why there is none.
class TLiveView : public QWidget {
    Q_OBJECT
  public:
    explicit TLiveView(QWidget* aParent = nullptr);
    void setFrame(const QImage& aFrame);
    // Shows aText instead of a picture.
    void setMessage(const QString& aText);
    const QString& message() const { return FMessage; }

  protected:
    void paintEvent(QPaintEvent* aEvent) override;

  private:
    QImage FFrame;
    QString FMessage;
};

class TfrmCamCap : public QDialog {
    Q_OBJECT
  public:
    // Pictures come from aSource; none: the run's own (quillo::MakeFrameSource).
    explicit TfrmCamCap(QWidget* aParent = nullptr, std::unique_ptr<TFrameSource> aSource = {});
    ~TfrmCamCap() override;

    const QString& p_PathBase() const { return FPathBase; }
    void set_p_PathBase(const QString& a);
    const QString& p_NomeBase() const { return FNomeBase; }
    void set_p_NomeBase(const QString& a);
    bool p_Mutavel() const { return FMutavel; }
    void set_p_Mutavel(bool a);
    TQtdFotos p_QtdFotos() const { return FQtdFotos; }
    void set_p_QtdFotos(TQtdFotos a);
    TQtdVideos p_QtdVideos() const { return FQtdVideos; }
    void set_p_QtdVideos(TQtdVideos a);
    // 0 while open or closed by the window frame, 1 after "OK", 2 after "Cancelar" (and while
    // "OK" is refused).
    int p_Result() const { return FResult; }
    bool cameraStarted() const { return FCamStarted; }

    // The photos taken, as full paths, in the order of the list; and those selected.
    QStringList photoFiles() const;
    QStringList selectedPhotoFiles() const;

    // The buttons and menus.
    void Ligar();
    void Desligar();
    void TirarFoto();
    void OK();
    void Cancelar();
    void EscolherCamera(int aRow);
    void MudarPasta();
    void SelecionarTodas();
    void DeselecionarTodas();
    void InverterSelecao();

    void done(int aResult) override;
    void reject() override;

    QTabWidget *pgcCamera, *pgcInferior;
    QWidget *tabCamera, *tabFotos, *tabConfiguracoes, *tabEscolha;
    TLiveView* imgCamera;
    QPushButton *btnLigar, *btnDesligar, *btnTirarFoto, *btnOK, *btnCancelar, *btnMudarPasta;
    QLabel* lblRetornoFotos;
    QListWidget* lstFotos;
    QLineEdit *edtPathBase, *edtNomeBase;
    QCheckBox *chkApagarFotos, *chkApagarVideos;
    QListWidget* lstCameras;
    QAction *actSelecionarTodas, *actDeselecionarTodas, *actInverterSelecao;

  private:
    void buildForm();
    void wire();
    void fillCameras();
    // Enables the camera buttons for the camera's state.
    void showCameraState();
    void addPhoto(const QString& aFile, const QImage& aFrame);
    QList<QListWidgetItem*> photoItems() const;

    std::unique_ptr<TFrameSource> FSource;
    QString FPathBase, FNomeBase;
    bool FMutavel = true;
    TQtdFotos FQtdFotos = qfMult;
    TQtdVideos FQtdVideos = qvNone;
    bool FCamStarted = false;
    bool FHasCameras = false;
    int FResult = 0;
    QImage FFrame;  // the latest live frame
};
