/*
 * Keeps an indexed document in memory and ties it to one file. Load reads the file's lines into
 * FScript, and parseScript builds the section tree from them. Typed reads and writes, mults and
 * comments all reach the section or header they name through content(). Save turns the tree back
 * into a script and writes it. FLines and FMySections are rebuilt together by resetSections, so
 * each load or clear starts from an empty tree. Reads change the document: a missing section,
 * header, key, mult or comment is created on first read, from the default or the given lines.
 */
#include "IndexedManager.h"

#include "Ciphers.h"
#include "Exceptions.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace quillo::inx;
using quillo::CryptText;
using quillo::LogFailure;
using quillo::SetLogContext;

namespace {
constexpr char16_t kUnit[] = u"UMyIniExInx";

// The header name "None" addresses the section's own content instead of a header of it, and every
// method below that takes aHeader follows this.
bool IsNone(const QString& aHeader) {
    return aHeader == QLatin1StringView("None");
}
}  // namespace

TManager::TManager(const QString& aFileName, bool aLoad) : FFileName(aFileName) {
    // Without aLoad the document stays empty and stCreating stays set, since only the load path
    // removes it.
    FStatus = TStatusSet{stNoComment, stNoMults, stNoKeys, stNoSections, stNoHeaders, stCreating};
    // A document always has a section list, loaded or not, so that no operation meets none.
    resetSections();
    if (!aLoad) return;
    // A failed read sets stCreationFail, but the object is still usable. A missing file is not a
    // failure, because Load only tries to read files that exist.
    if (!Load(aFileName)) FStatus.Add(stCreationFail);
    FStatus.Remove(stCreating);
}

TManager::~TManager() {
    // This goes through Save's own checks, so a document with no live section, or one whose file
    // could not be read, leaves the file as it was.
    if (FSaveOnFree) Save(FFileName);
}

void TManager::resetSections() {
    FLines.clear();
    // The sections receive the line list and the progress callback by address, so both must
    // outlive FMySections. Clearing FLines first keeps the line list in step with the new empty
    // tree.
    FMySections = std::make_unique<TMySections>(&FLines, &FOnProgress);
}

void TManager::progress(int aStep, int aMax, const QString& aText) const {
    if (!FOnProgress) return;
    // Pumping the event loop lets a GUI repaint during long loads and saves. With no
    // QCoreApplication there is no loop to pump, but the callback still runs.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    FOnProgress(aStep, aMax, aText);
}

bool TManager::Load(const QString& aFileName, const QStringList* aLines) {
    SetLogContext(kUnit, u"Load", u"Load do Inx");
    // Another file name first saves the current document to its own file and then drops its tree.
    // "Self" or the same name keeps the current file.
    if (aFileName != FFileName && aFileName != QLatin1StringView("Self")) {
        Save(FFileName);
        resetSections();
        FScript.clear();
        FFileName = aFileName;
    }
    // This is cleared on each load, so a file that failed to read may be replaced again once a
    // later load reads it.
    FUnreadable = false;
    FScript.clear();
    bool ok = true;
    // Given lines take the place of the file, which is then not opened.
    if (aLines) {
        FScript = *aLines;
    } else if (QFileInfo::exists(FFileName) || QFileInfo(FFileName).isSymLink()) {
        QString error;
        QStringList lines;
        if (quillo::ReadTextLines(FFileName, lines, &error)) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // There is one progress step per line read, e.g. steps 0 to 119 of 120 for a
                // 120-line file.
                progress(int(i), int(lines.size()), QStringLiteral("INI"));
                FScript << lines[i];
            }
        } else {
            // Saving over a file that could not be read would lose what it holds.
            FUnreadable = true;
            ok = false;
            SetLogContext(kUnit, u"Load", u"Load do Inx");
            LogFailure(QStringLiteral("%1: não foi possível ler (%2); o arquivo não será "
                                      "substituído")
                           .arg(FFileName, error));
        }
    }
    // The tree is always rebuilt from FScript, so edits not yet saved are dropped even when the
    // same file is loaded again.
    resetSections();
    if (!FScript.isEmpty()) parseScript();
    // A missing file leaves ok true, so the load succeeds with an empty document.
    FStatus.Add(ok ? stFileLoaded : stFileLoadFail);
    return ok;
}

bool TManager::Save(const QString&) {
    SetLogContext(kUnit, u"Save", u"Inx save");
    if (FUnreadable) {
        LogFailure(FFileName +
                   QStringLiteral(": não foi lido ao abrir; não será substituído até ser lido"));
        FStatus.Add(stFileSaveFail);
        return false;
    }
    bool any = false;
    // Removed sections stay in the list, so only live ones count. A document whose sections are
    // all removed is not written.
    for (const auto& s : FMySections->p_Sections()) any = any || !s->IsRemoved();
    if (!any) {
        // Nothing to write: the file stays as it was.
        FStatus.Add(stFileSaveFail);
        return false;
    }
    // FScript is kept as the script last written.
    FScript = Script();
    QString error;
    if (!quillo::WriteTextLines(FFileName, FScript, &error)) {
        SetLogContext(kUnit, u"Save", u"Inx save");
        LogFailure(QStringLiteral("%1: %2").arg(FFileName, error));
        FStatus.Add(stFileSaveFail);
        return false;
    }
    FStatus.Add(stFileSaved);
    return true;
}

void TManager::Clear() {
    FStatus.Add(stCleaned);
    // The file is not touched until the next Save, which writes nothing unless a section has been
    // added since.
    resetSections();
}

// ---- lookups

TCommon* TManager::findContent(const QString& aSection, const QString& aHeader) const {
    // Unlike content(), this creates nothing and returns nullptr when the section or header is
    // missing.
    TSectionIndex* section = FMySections->FindSection(aSection);
    if (!section) return nullptr;
    if (IsNone(aHeader)) return &section->p_Common();
    THeaderIndex* header = section->FindHeader(aHeader);
    return header ? &header->p_Common() : nullptr;
}

const TKeyIndex* TManager::FindKey(const QString& aSection, const QString& aHeader,
                                   const QString& aKey) const {
    const TCommon* common = findContent(aSection, aHeader);
    return common ? common->FindKey(aKey) : nullptr;
}

// A new header's place among its siblings comes from aRPos. aMethod only names the caller in the
// log context.
TCommon* TManager::content(const QString& aSection, const QString& aHeader, TInsPos aRPos,
                           const char16_t* aMethod) {
    SetLogContext(kUnit, QString::fromUtf16(aMethod));
    TSectionIndex* section = FMySections->FindSection(aSection);
    if (!section) {
        // Only names about to be added are checked. Names already in the tree are used as they
        // are.
        if (!IsStorableName(aSection)) {
            LogFailure(QStringLiteral("%1: nome de seção que o arquivo não guarda: \"%2\"")
                           .arg(FFileName, aSection));
            return nullptr;
        }
        section = FMySections->IncSection(aSection);
    }
    if (IsNone(aHeader)) return &section->p_Common();
    THeaderIndex* header = section->FindHeader(aHeader);
    if (!header) {
        if (!IsStorableName(aHeader)) {
            LogFailure(QStringLiteral("%1: nome de cabeçalho que o arquivo não guarda: \"%2\"")
                           .arg(FFileName, aHeader));
            return nullptr;
        }
        header = section->IncHeader(aHeader, section->HeaderPosition(aRPos));
    }
    return &header->p_Common();
}

// ---- typed keys

QVariant TManager::read(const QString& aSection, const QString& aKey, TKeyType aType,
                        const QVariant& aDefault, const QString& aHeader, TInsPos aRPos) {
    FStatus.Remove(stNoKeys);
    TCommon* common = content(aSection, aHeader, aRPos, u"Read");
    // A name that cannot be stored gives the default and creates nothing.
    if (!common) return aDefault;
    if (TKeyIndex* key = common->FindKey(aKey)) {
        const QString text = key->ValueAsText();
        switch (aType) {
            case kStr:
                return text;
            case kBool:
                // Stored bools and ints convert by a nonzero test, e.g. int 7 reads as true. Other
                // stored types convert only from the text "1" or "0".
                if (key->p_KeyType() == kBool || key->p_KeyType() == kInt)
                    return key->p_Value().toInt() != 0;
                if (text == QLatin1StringView("1")) return true;
                if (text == QLatin1StringView("0")) return false;
                break;
            case kInt:
                if (key->p_KeyType() == kInt) return key->p_Value().toInt();
                if (key->p_KeyType() == kBool) return key->p_Value().toBool() ? 1 : 0;
                // A real is rounded with qRound, e.g. 2.5 gives 3.
                if (key->p_KeyType() == kReal) return qRound(key->p_Value().toDouble());
                // Other stored types, such as strings, go through TextToInt on their text.
                if (auto v = quillo::TextToInt(text)) return *v;
                break;
            case kReal:
                if (key->p_KeyType() == kReal || key->p_KeyType() == kInt)
                    return key->p_Value().toDouble();
                if (auto v = quillo::TextToFloat(text)) return *v;
                break;
            default:
                break;
        }
        // On a failed conversion the stored key is left as it is and only the default is returned.
        SetLogContext(kUnit, u"Read", u"Conversão de valor");
        LogFailure(QStringLiteral("%1: a chave \"%2\" (%3) não converte para %4; vale o padrão")
                       .arg(FFileName, aKey, text, KeyTypeName(aType)));
        return aDefault;
    }
    // A missing key is created with the default as its value, so the next Save writes it. A
    // default that cannot be stored is returned without a key, though content() has already
    // created the section or header.
    if (!IsStorableName(aKey) || (aType == kStr && !IsSingleLine(aDefault.toString()))) {
        LogFailure(QStringLiteral("%1: a chave \"%2\" não pode ser guardada no arquivo")
                       .arg(FFileName, aKey));
        return aDefault;
    }
    const qsizetype pos = common->KeyPosition(aRPos);
    common->IncKey(aKey, aType, aDefault, pos);
    return aDefault;
}

bool TManager::write(const QString& aSection, const QString& aKey, TKeyType aType,
                     const QVariant& aValue, TInsPos aRPos, const QString& aHeader) {
    FStatus.Remove(stNoKeys);
    // A line break would end the value's line and the next would be read as another element.
    if (!IsStorableName(aKey) || (aType == kStr && !IsSingleLine(aValue.toString()))) {
        SetLogContext(kUnit, u"Write");
        LogFailure(QStringLiteral("%1: a chave \"%2\" de \"%3\" não foi gravada: nome ou valor "
                                  "que o arquivo não guarda")
                       .arg(FFileName, aKey, aSection));
        return false;
    }
    TCommon* common = content(aSection, aHeader, aRPos, u"Write");
    if (!common) return false;
    common->IncKey(aKey, aType, aValue, common->KeyPosition(aRPos));
    return true;
}

QString TManager::ReadStr(const QString& aSection, const QString& aKey, const QString& aDefault,
                          const QString& aHeader, TInsPos aRPos) {
    return read(aSection, aKey, kStr, aDefault, aHeader, aRPos).toString();
}
bool TManager::ReadBool(const QString& aSection, const QString& aKey, bool aDefault,
                        const QString& aHeader, TInsPos aRPos) {
    return read(aSection, aKey, kBool, aDefault, aHeader, aRPos).toBool();
}
int TManager::ReadInt(const QString& aSection, const QString& aKey, int aDefault,
                      const QString& aHeader, TInsPos aRPos) {
    return read(aSection, aKey, kInt, aDefault, aHeader, aRPos).toInt();
}
double TManager::ReadReal(const QString& aSection, const QString& aKey, double aDefault,
                          const QString& aHeader, TInsPos aRPos) {
    return read(aSection, aKey, kReal, aDefault, aHeader, aRPos).toDouble();
}

// The write wrappers take aRPos before aHeader, the reverse of the read wrappers' order.
bool TManager::WriteStr(const QString& aSection, const QString& aKey, const QString& aValue,
                        TInsPos aRPos, const QString& aHeader) {
    return write(aSection, aKey, kStr, aValue, aRPos, aHeader);
}
bool TManager::WriteBool(const QString& aSection, const QString& aKey, bool aValue, TInsPos aRPos,
                         const QString& aHeader) {
    return write(aSection, aKey, kBool, aValue, aRPos, aHeader);
}
bool TManager::WriteInt(const QString& aSection, const QString& aKey, int aValue, TInsPos aRPos,
                        const QString& aHeader) {
    return write(aSection, aKey, kInt, aValue, aRPos, aHeader);
}
bool TManager::WriteReal(const QString& aSection, const QString& aKey, double aValue, TInsPos aRPos,
                         const QString& aHeader) {
    return write(aSection, aKey, kReal, aValue, aRPos, aHeader);
}

// ---- sections and headers

QStringList TManager::GetSections() const {
    QStringList out;
    // Removed sections are listed too, since only Script skips them.
    for (const auto& s : FMySections->p_Sections()) out << s->p_ID();
    return out;
}

QStringList TManager::GetHeaders(const QString& aSection) const {
    QStringList out;
    // Each section with the matching ID contributes its headers, removed ones included.
    for (const auto& s : FMySections->p_Sections())
        if (s->p_ID() == aSection)
            for (const auto& h : s->p_Headers()) out << h->p_ID();
    return out;
}

bool TManager::RemoveHeader(const QString& aSection, const QString& aHeader, TInsPos) {
    TSectionIndex* section = FMySections->FindSection(aSection);
    THeaderIndex* header = section ? section->FindHeader(aHeader) : nullptr;
    if (!header) return false;
    // Script skips a removed header and everything in it, while GetHeaders still lists it.
    header->Remove();
    section->Status().Add(stHeaderRemoved);
    return true;
}

bool TManager::RemoveSection(const QString& aSection) {
    TSectionIndex* section = FMySections->FindSection(aSection);
    if (!section) return false;
    // GetSections still lists the section, while Save and Script skip it.
    section->Remove();
    return true;
}

// ---- mults and comments

namespace {
// Lines a mult can hold: one line each, none that would end the mult early.
bool StorableContent(const QStringList& aContent, QLatin1StringView aEnd) {
    for (const QString& line : aContent)
        if (!IsSingleLine(line) || line.contains(aEnd)) return false;
    return true;
}

QStringList Ciphered(const QStringList& aContent, const char* aMode, const QString& aAddKey) {
    QStringList out;
    // Each line is ciphered on its own: mode "C" on write and "D" on read.
    for (const QString& line : aContent) out << CryptText(QLatin1StringView(aMode), line, aAddKey);
    return out;
}
}  // namespace

bool TManager::WriteMult(const QStringList& aContent, const QString& aMult, const QString& aSection,
                         const QString& aHeader, TInsPos aRPos, bool Encripted,
                         const QString& aAddKey) {
    // The check below runs on the ciphered lines, because those are what land in the file.
    const QStringList lines = Encripted ? Ciphered(aContent, "C", aAddKey) : aContent;
    if (!IsStorableName(aMult) || !StorableContent(lines, QLatin1StringView("</Mult"))) {
        SetLogContext(kUnit, u"WriteMult");
        LogFailure(QStringLiteral("%1: o mult \"%2\" não foi gravado: nome ou linhas que o "
                                  "arquivo não guarda")
                       .arg(FFileName, aMult));
        return false;
    }
    TCommon* common = content(aSection, aHeader, aRPos, u"WriteMult");
    if (!common) return false;
    // content() has just created the section and header if they were missing, so these lookups
    // find them.
    TSectionIndex* section = FMySections->FindSection(aSection);
    // Section-level mults go where MultPosition says, and a header's mults go at its end marker's
    // position.
    const qsizetype pos = IsNone(aHeader) ? section->MultPosition()
                                          : section->FindHeader(aHeader)->p_EndPoint()->Position();
    common->IncMult(aMult, lines, pos);
    return true;
}

bool TManager::ReadMult(QStringList& aContent, const QString& aMult, const QString& aSection,
                        const QString& aHeader, TInsPos aRPos, bool Encripted,
                        const QString& aAddKey) {
    TCommon* common = content(aSection, aHeader, aRPos, u"ReadMult");
    if (!common) return false;
    if (TMultIndex* mult = common->FindMult(aMult)) {
        try {
            // The lines are appended to aContent, keeping what the caller already holds. If
            // deciphering throws, aContent is left unchanged and the failure is logged.
            aContent << (Encripted ? Ciphered(mult->p_Content(), "D", aAddKey) : mult->p_Content());
        } catch (const quillo::Exception& e) {
            SetLogContext(kUnit, u"ReadMult");
            LogFailure(QStringLiteral("%1: o mult \"%2\" não decifra: %3")
                           .arg(FFileName, aMult, e.message()));
            return false;
        }
        return true;
    }
    // A missing mult is created from aContent, so the caller's lines become its content and true
    // means they were written.
    return WriteMult(aContent, aMult, aSection, aHeader, aRPos, Encripted, aAddKey);
}

bool TManager::AddInMult(const QStringList& aContent, const QString& aMult, const QString& aSection,
                         const QString& aHeader, TMultSite aSite, int aOffset) {
    TCommon* common = findContent(aSection, aHeader);
    TMultIndex* mult = common ? common->FindMult(aMult) : nullptr;
    // Unlike ReadMult, a missing mult is not created here, and the lines are not ciphered.
    if (!mult || !StorableContent(aContent, QLatin1StringView("</Mult"))) return false;
    const qsizetype size = mult->p_Content().size();
    qsizetype at = 0;
    switch (aSite) {
        case msBegin:
            at = 0;
            break;
        case msMidle:
            // The split is at the lower half: a 5-line mult gets the new lines before its third
            // line, at index 2.
            at = size / 2;
            break;
        case msEnd:
            at = size;
            break;
        case msSpecific:
            // Offsets out of range are clamped: offset 9 in a 5-line mult appends at 5, and -3
            // inserts at 0.
            at = std::clamp<qsizetype>(aOffset, 0, size);
            break;
    }
    mult->Insert(at, aContent);
    mult->AddStatus(stMultUpdateOK);
    return true;
}

bool TManager::ReadComment(QStringList& aContent, const QString& aMult, const QString& aSection,
                           const QString& aHeader) {
    // A header created here is always placed at the end of its section.
    TCommon* common = content(aSection, aHeader, ipEnd, u"ReadComment");
    if (!common) return false;
    // A section or header holds at most one comment. aMult names it only when it is created.
    if (TMultIndex* comment = common->p_Comment()) {
        aContent << comment->p_Content();
        return true;
    }
    // As with ReadMult, a missing comment is created from aContent.
    return WriteComment(aContent, aMult, aSection, aHeader);
}

bool TManager::WriteComment(const QStringList& aContent, const QString& aMult,
                            const QString& aSection, const QString& aHeader) {
    if (!IsStorableName(aMult) || !StorableContent(aContent, QLatin1StringView("</Comment"))) {
        SetLogContext(kUnit, u"WriteComment");
        LogFailure(QStringLiteral("%1: o comentário \"%2\" não foi gravado: nome ou linhas que o "
                                  "arquivo não guarda")
                       .arg(FFileName, aMult));
        return false;
    }
    TCommon* common = content(aSection, aHeader, ipEnd, u"WriteComment");
    if (!common) return false;
    common->SetComment(aMult, aContent);
    return true;
}
