/*
 * Builds an about window with three text tabs and a side panel. The panel holds the project name,
 * which scrolls in, the version, and an update button. The update check reads its settings from
 * the update folder's ini file on each click. It creates one TUpdateCheck on first use and wires
 * its finished signal to UpdateChecked. UpdateChecked re-enables the button, shows the result and,
 * when a newer version is available, opens the download page. TfrmSobreA fills the window with the
 * program's own title, version and texts.
 */
#include "AboutScreen.h"

#include "Globals.h"
#include "Identity.h"
#include "Questions.h"
#include "UpdateWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

using quillo::AppTitle;
using quillo::FileVersionText;

TfrmSobre::TfrmSobre(QWidget* aParent) : TformBasic(aParent) {
    setObjectName(QStringLiteral("frmSobre"));
    setWindowTitle(QStringLiteral("Sobre"));
    set_p_BasicFrmStatus(aOK);
    resize(766, 547);
    auto* row = new QHBoxLayout;
    bodyLayout()->addLayout(row, 1);
    pgcSobre = new QTabWidget(body());
    txtSobre = new QTextBrowser(pgcSobre);
    txtColaboradores = new QTextBrowser(pgcSobre);
    txtNotas = new QTextBrowser(pgcSobre);
    pgcSobre->addTab(txtSobre, QStringLiteral("Sobre"));
    pgcSobre->addTab(txtColaboradores, QStringLiteral("Colaboradores"));
    pgcSobre->addTab(txtNotas, QStringLiteral("Notas Atualização"));
    row->addWidget(pgcSobre, 1);

    auto* side = new QWidget(body());
    side->setObjectName(QStringLiteral("pnlSide"));
    side->setFixedWidth(230);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(new QLabel(QStringLiteral("<b>Projeto:</b>"), side));
    lblProject = new QLabel(side);
    lblProject->setObjectName(QStringLiteral("lblProject"));
    sideLayout->addWidget(lblProject);
    sideLayout->addWidget(new QLabel(QStringLiteral("<b>Versão</b>"), side));
    lblVersion = new QLabel(side);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    sideLayout->addWidget(lblVersion);
    sideLayout->addSpacing(16);
    auto* update = new QLabel(
        QStringLiteral("<b>Atualização</b><br>Recomendo salvar seu trabalho antes de atualizar..."
                       "<br>Caso isto seja aplicável à este software"),
        side);
    update->setWordWrap(true);
    sideLayout->addWidget(update);
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar"), side);
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    sideLayout->addWidget(btnAtualizar);
    lblAtualizacao = new QLabel(side);
    lblAtualizacao->setObjectName(QStringLiteral("lblAtualizacao"));
    lblAtualizacao->setWordWrap(true);
    sideLayout->addWidget(lblAtualizacao);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmSobre::Atualizar);
    sideLayout->addStretch(1);
    row->addWidget(side);

    // Hidden until ShowPanel(true) is called.
    pnlBottom = new QWidget(body());
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), pnlBottom);
    bottom->addWidget(btnOK);
    bodyLayout()->addWidget(pnlBottom);
    pnlBottom->hide();
    connect(btnOK, &QPushButton::clicked, this, &QWidget::close);

    // The project's name comes in from the right and rests whole at the left for a while,
    // then comes in again: it never shows cut in the middle.
    lblProject->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Worked example with a label 200 px wide. The offset starts at 200 and drops 3 px every 30
    // ms, reaching 0 after 67 ticks (about 2 s). It then counts down below zero while the indent
    // stays at 0, so the name rests. Once it passes -100, after 101 ticks (about 3 s), it jumps
    // back to the width and the cycle repeats.
    FScroll = new QTimer(this);
    FScroll->setInterval(30);
    connect(FScroll, &QTimer::timeout, this, [this] {
        // With no project name the timer keeps ticking but changes nothing.
        if (FProject.isEmpty()) return;
        constexpr int kStep = 3, kRestTicks = 100;
        if (FScrollOffset > 0) {
            FScrollOffset = std::max(0, FScrollOffset - kStep);
        } else if (--FScrollOffset < -kRestTicks) {
            FScrollOffset = lblProject->width();
        }
        lblProject->setIndent(std::max(0, FScrollOffset));
    });
}

TfrmSobre::~TfrmSobre() = default;

void TfrmSobre::Atualizar() {
    // Read fresh on each click, so changes to the file count without reopening the window.
    const quillo::TUpdateSettings settings =
        quillo::ReadUpdateSettings(FUpdateFolder + QStringLiteral("/ApresentaA.ini"));
    if (!settings.configured()) {
        lblAtualizacao->setText(
            QStringLiteral("Servidor de atualização não configurado (Apresentação, \"Configurar "
                           "atualização...\")."));
        return;
    }
    // Created and connected only once. Connecting on every click would call UpdateChecked more
    // than once per result.
    if (!FUpdateCheck) {
        FUpdateCheck = std::make_unique<quillo::TUpdateCheck>();
        connect(FUpdateCheck.get(), &quillo::TUpdateCheck::finished, this,
                &TfrmSobre::UpdateChecked);
    }
    // If the check does not start, the button stays enabled and the label keeps its old text.
    if (!FUpdateCheck->start(settings, FUpdateFolder, quillo::FileVersionText())) return;
    btnAtualizar->setEnabled(false);
    lblAtualizacao->setText(QStringLiteral("Verificando atualização..."));
}

// The ini file is read again here only for the download page's address. For any result other than
// Available, only the label changes.
void TfrmSobre::UpdateChecked(const quillo::TUpdateResult& aResult) {
    btnAtualizar->setEnabled(true);
    lblAtualizacao->setText(quillo::UpdateLabelText(aResult));
    if (aResult.status != quillo::TUpdateResult::Available) return;
    const QString page =
        quillo::ReadUpdateSettings(FUpdateFolder + QStringLiteral("/ApresentaA.ini"))
            .paginaDownload;
    if (!quillo::OpenDownloadPage(page))
        Questions::Inform(this, QStringLiteral("Atualização"),
                          quillo::UpdateLabelText(aResult) +
                              QStringLiteral("\nA página de download não está configurada."));
}

void TfrmSobre::ShowPanel(bool aShow) {
    pnlBottom->setVisible(aShow);
}

void TfrmSobre::set_p_Title(const QString& a) {
    FTitle = a;
    setTitleText(QStringLiteral("Sobre - ") + a);
}

void TfrmSobre::set_p_Version(const QString& a) {
    FVersion = a;
    lblVersion->setText(a);
}

// Stops the timer and puts the offset back at the label's width, so every new name comes in from
// the right.
void TfrmSobre::set_p_Project(const QString& a) {
    FScroll->stop();
    FProject = a;
    FScrollOffset = lblProject->width();
    lblProject->setIndent(FScrollOffset);
    lblProject->setText(a);
    FScroll->start();
}

// The title and the scrolling project name are both the program's title. The title and version are
// HTML-escaped before going into the rich text.
TfrmSobreA::TfrmSobreA(QWidget* aParent) : TfrmSobre(aParent) {
    resize(766, 547);
    set_p_UpdateFolder(quillo::Folders().AppFolder);
    pgcSobre->setCurrentIndex(0);
    set_p_Title(AppTitle);
    set_p_Project(AppTitle);
    set_p_Version(FileVersionText());
    txtSobre->setHtml(
        QStringLiteral(
            "<h3>%1</h3>"
            "<p>O %1 guarda o registro das suas coisas, das pessoas com quem você lida e de cada "
            "empréstimo: o que você emprestou e o que pegou emprestado, com a data de "
            "devolução.</p>"
            "<p>Quando um empréstimo vence, o programa envia sozinho um lembrete por e-mail pela "
            "sua conta "
            "SMTP, respeitando os limites de envio por hora e por dia, e guarda cada cobrança "
            "feita.</p>"
            "<p>O programa foi feito para ficar aberto na bandeja do sistema: o botão fechar da "
            "janela apenas a "
            "esconde. Para sair de verdade, use <b>Fechar e Sair</b> no menu da bandeja.</p>"
            "<p>Uma atualização encerra o programa em execução; por isso, na próxima vez que ele "
            "abrir, o "
            "relatório de falha pode aparecer. Isso é esperado.</p>")
            .arg(AppTitle.toHtmlEscaped()));
    txtColaboradores->setHtml(
        QStringLiteral("<p>Obrigado a todos que testaram, sugeriram e criticaram.</p>"));
    txtNotas->setHtml(QStringLiteral("<p>Versão %1.</p>").arg(FileVersionText().toHtmlEscaped()));
}
