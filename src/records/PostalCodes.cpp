/*
 * Looks up postal codes in per-state text files of one folder. TCepManager reads three index files
 * once, maps a code's first five digits to a state through the log index, and opens that state's
 * TCEPFileX, which creates its TCepFile or TRuaFile only on the first load call. Code searches
 * halve a sorted file, while street searches scan every line, report each match through the
 * handler, and let the window pause or stop them. Callers set the state first with setUFbyCEP or
 * setUFByLogra, then search, and read the outcome through p_FindRes.
 */
#include "PostalCodes.h"

#include "Exceptions.h"
#include "Routines.h"
#include "TextFile.h"

#include <QRegularExpression>

using quillo::CepField;
using quillo::ExceptionHandler;
using quillo::FixTrailingChar;
using quillo::GetField;
using quillo::ReadCepFile;
using quillo::RemoveChar;

namespace quillo {

QStringList ReadCepFile(const QString& aFileName) {
    QStringList lines;
    QString error;
    // With no error text the file is taken as absent; either way one line is logged and lines is
    // returned as ReadTextLines left it.
    if (!quillo::ReadTextLines(aFileName, lines, &error))
        ExceptionHandler().set_iLogString(
            QStringLiteral("CEP: não foi possível ler %1%2")
                .arg(aFileName, error.isEmpty() ? QStringLiteral(" (arquivo ausente)")
                                                : QStringLiteral(": ") + error));
    return lines;
}

QString CepField(const QString& aLine, int aN) {
    // Splits on TAB and strips apostrophes, so a field stored as 'SP' compares as SP.
    return RemoveChar(GetField(aLine, aN, u'\t'), u'\'');
}

}  // namespace quillo

namespace {
QString dataFile(const QString& aPath, const QString& aName) {
    return FixTrailingChar(aPath, u'/', true) + aName;
}

// A postal code as the files hold it ("01310-100") from eight digits typed with or without
// the hyphen; empty for anything else. A shorter code would be contained in many lines
// (an empty one in all) and "find" whichever the search met first.
QString normalCep(const QString& aCEP) {
    // The text is trimmed first, so " 01310100 " and "01310-100" both give "01310-100", while
    // "1310-100" and "01310-1000" give empty.
    static const QRegularExpression code(QStringLiteral("^(\\d{5})-?(\\d{3})$"));
    const auto m = code.match(aCEP.trimmed());
    return m.hasMatch() ? m.captured(1) + u'-' + m.captured(2) : QString();
}

// Fewer characters than this would match most streets of a state.
constexpr qsizetype kMinStreetSearch = 3;
}  // namespace

TCepFile::TCepFile(const QString& aPath, const QString& aUF) : FFileName(aUF), FFilePath(aPath) {
    // The file is the lower-cased state plus ".cep" ("SP" gives "sp.cep"), while FFileName keeps
    // the state as passed.
    FContent = ReadCepFile(dataFile(aPath, aUF.toLower() + QStringLiteral(".cep")));
}

void TCepFile::findByCEP(const QString& aCEP) {
    FFindRes = frNone;
    const QString code = normalCep(aCEP);
    // An unusable code ends as not found before any handler runs.
    if (code.isEmpty()) {
        FFindRes = frNaoEncontrado;
        return;
    }
    // With an empty file max is -1, the loop never runs and the result is not found.
    const int max = int(FContent.size()) - 1;
    int low = 0, high = max;
    while (low <= high) {
        const int mid = (low + high) / 2;
        // Reports the probe and the last index, e.g. mid 1 of max 2 for a three-line file, for a
        // progress display.
        if (FOnSearch) FOnSearch(mid, max);
        const QString key = CepField(FContent[mid], 1);
        // A line matches when its first field contains the code, not only when it equals it;
        // otherwise the case-sensitive QString::compare picks the half, which finds the line only
        // if the file is sorted the same way.
        if (key.contains(code)) {
            FLine = FContent[mid];
            if (FOnFind) FOnFind(FLine);
            FFindRes = frEncontrado;
            break;
        }
        if (QString::compare(code, key) < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    if (FFindRes == frNone) FFindRes = frNaoEncontrado;
}

TRuaFile::TRuaFile(const QString& aPath, const QString& aUF) : FFileName(aUF), FFilePath(aPath) {
    FContent = ReadCepFile(dataFile(aPath, aUF.toLower() + QStringLiteral(".rua")));
}

void TRuaFile::findByLogra(const QString& aRua) {
    FFindRes = frNone;
    // Length is judged on the trimmed text but the search uses it untrimmed, so "Rua " needs the
    // trailing space to appear in the line.
    if (aRua.trimmed().size() < kMinStreetSearch) {
        FStatus = plStoped;
        FFindRes = frNaoEncontrado;
        return;
    }
    FStatus = plPlaying;
    const QString wanted = aRua.toUpper();
    const int max = int(FContent.size()) - 1;
    // Every line is scanned and each match goes to FOnFind; the result stays found once any line
    // matched.
    for (int i = 0; i <= max; ++i) {
        if (FOnSearch) FOnSearch(i, max);
        // Spins while paused, running the window's messages so a handler can set playing or
        // stopped; with no message hook it stops instead of spinning forever.
        while (FStatus == plPaused) {
            // Nothing can resume a paused search without the window's messages.
            if (!FProcessMessages)
                FStatus = plStoped;
            else
                FProcessMessages();
        }
        if (FStatus == plStoped) break;
        if (FProcessMessages) FProcessMessages();
        if (CepField(FContent[i], 1).toUpper().contains(wanted)) {
            if (FOnFind) FOnFind(FContent[i]);
            FFindRes = frEncontrado;
        }
    }
    // The status ends stopped whether the scan finished or was stopped.
    FStatus = plStoped;
    if (FFindRes == frNone) FFindRes = frNaoEncontrado;
}

void TCEPFileX::loadCEP() {
    // Created once; later calls keep the file already read.
    if (!FCep) FCep = std::make_unique<TCepFile>(FFilePath, FUF);
}

void TCEPFileX::loadRua() {
    if (!FRua) FRua = std::make_unique<TRuaFile>(FFilePath, FUF);
}

// Reads the state index, the single-code index and the state list once; a file that cannot be read
// is logged and gives no lines.
TCepManager::TCepManager(const QString& aPath) : FFilePath(aPath) {
    FCepIndex = ReadCepFile(dataFile(aPath, QStringLiteral("cep_log_index.cep")));
    FCepUnicoIndex = ReadCepFile(dataFile(aPath, QStringLiteral("cep_unico.cep")));
    FUFs = ReadCepFile(dataFile(aPath, QStringLiteral("uf.cep")));
}

void TCepManager::openState(const QString& aUF) {
    FCepFile = nullptr;
    // Reuses the state's pair when already opened, matched ignoring case, so each state's files
    // are read at most once.
    for (size_t i = 0; i < FCepFiles.size() && !FCepFile; ++i) {
        if (FCepFiles[i]->p_UF().compare(aUF, Qt::CaseInsensitive) == 0) {
            FCepFileIndex = int(i);
            FCepFile = FCepFiles[i].get();
        }
    }
    if (!FCepFile) {
        FCepFiles.push_back(std::make_unique<TCEPFileX>(FFilePath, aUF));
        FCepFileIndex = p_CepFileCount() - 1;
        FCepFile = FCepFiles.back().get();
    }
    // Takes the state's long name from the second field of its uf.cep line; with no matching line
    // FCepUFExt keeps its earlier value.
    for (const QString& line : FUFs) {
        if (CepField(line, 1).compare(aUF, Qt::CaseInsensitive) == 0) {
            FCepUFExt = CepField(line, 2);
            break;
        }
    }
}

void TCepManager::setUFbyCEP(const QString& aCEP) {
    // Only the first five digits choose the state, so "01310-100" gives "01310"; FCepUF stays
    // "None" when no index line's first field contains them.
    const QString prefix = normalCep(aCEP).left(5);
    FCepUF = QStringLiteral("None");
    FFindRes = frNone;
    if (prefix.isEmpty()) {
        // A blank entry passes silently; only a non-blank malformed code is logged.
        if (!aCEP.trimmed().isEmpty())
            ExceptionHandler().set_iLogString(
                QStringLiteral("CEP: \"%1\" não tem 8 dígitos; nenhum estado foi buscado")
                    .arg(aCEP));
        return;
    }
    for (const QString& line : FCepIndex) {
        if (CepField(line, 1).contains(prefix)) {
            FCepUF = CepField(line, 2);
            break;
        }
    }
    // Only a found state opens its files, and only its code file is loaded here.
    if (FCepUF != QLatin1StringView("None")) {
        openState(FCepUF);
        FCepFile->loadCEP();
    }
    FFindRes = frNone;
}

void TCepManager::setUFByLogra(const QString& aUF) {
    FCepUF = aUF;
    openState(aUF);
    FCepFile->loadRua();
}

void TCepManager::findByCEP(const QString& aCEP) {
    // With no state or no loaded code file nothing is searched and FFindRes keeps its last value.
    if (FCepUF == QLatin1StringView("None") || !FCepFile || !FCepFile->p_CEP()) return;
    FCepFile->p_CEP()->findByCEP(aCEP);
    FFindRes = FCepFile->p_CEP()->p_FindRes();
}

void TCepManager::findByRua(const QString& aRua) {
    // Needs setUFByLogra first; otherwise nothing runs and FFindRes is unchanged.
    if (!FCepFile || !FCepFile->p_Rua()) return;
    FCepFile->p_Rua()->findByLogra(aRua);
    FFindRes = FCepFile->p_Rua()->p_FindRes();
}
