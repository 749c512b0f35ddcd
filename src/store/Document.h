// TIniManager, one document of the store: a text file of sections, each with keys of its own and
// headers that hold records, loaded from the file and saved back atomically.
#pragma once

#include "DocumentSection.h"
#include "TextFile.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

using TIniSections = std::vector<std::unique_ptr<TIniSection>>;

// The result of TIniManager::ReadKey: either a key of the document, or a detached key
// holding the caller's default (owned by the result, not part of the document). The
// default is also given for a stored key whose value does not convert to the type read.
class TIniKeyRef {
  public:
    explicit TIniKeyRef(TIniKey* aKey) : FKey(aKey) {}
    explicit TIniKeyRef(std::shared_ptr<TIniKey> aDefault, TIniKey* aStored = nullptr)
        : FKey(aDefault.get()), FOwned(std::move(aDefault)), FStored(aStored) {}
    TIniKey* get() const { return FKey; }
    TIniKey* operator->() const { return FKey; }
    TIniKey& operator*() const { return *FKey; }
    // The document has no such key.
    bool isDetached() const { return FOwned != nullptr && FStored == nullptr; }
    // The key holds the caller's default: missing, or stored with an unconvertible value.
    bool usesDefault() const { return FOwned != nullptr; }

  private:
    TIniKey* FKey;
    std::shared_ptr<TIniKey> FOwned;
    TIniKey* FStored = nullptr;
};

// Bound to the file p_Path + "/" + p_FileName + extension.
class TIniManager {
  public:
    // Loads the file when it exists.
    TIniManager(const QString& aPath, const QString& aFileName, const QString& aExt);
    // Parses aStrings; no file is read.
    TIniManager(const QString& aPath, const QStringList& aStrings, const QString& aFileName,
                const QString& aExt);
    ~TIniManager();
    TIniManager(const TIniManager&) = delete;
    TIniManager& operator=(const TIniManager&) = delete;

    const QString& p_Path() const { return FPath; }
    void set_p_Path(const QString& aPath) { FPath = aPath; }
    const QString& p_FileName() const { return FFileName; }
    const QString& p_FileExt() const { return FFileExt; }
    const QString& p_Desc() const { return FDesc; }
    TIniSection* p_Section() const { return FSection; }
    const TIniSections& p_Sections() const { return FSections; }
    int p_SecIndex() const { return FSecIndex; }
    int p_SecCount() const { return int(FSections.size()); }
    // The document text: what was loaded, what GetBody built or what Save wrote last. It is
    // held as one text and split into lines only when asked for.
    const QStringList& p_Body() const;
    const QStringList& p_SectionList() const { return FSectionList; }
    TTagOrd p_SectionOrd() const { return FTagOrd; }
    void set_p_SectionOrd(TTagOrd aOrd) { FTagOrd = aOrd; }
    TIniKey* p_Key() const { return FKey; }
    bool p_SaveEncrypted() const { return FSaeveEncrypted; }
    void set_p_SaveEncrypted(bool aValue) { FSaeveEncrypted = aValue; }
    // Save renders the document on the calling thread and leaves writing the file to the
    // background writer (BackgroundWriter.h): for large documents saved from the window.
    bool p_WriteInBackground() const { return FWriteInBackground; }
    void set_p_WriteInBackground(bool aValue) { FWriteInBackground = aValue; }
    // Each section keeps its rendered text and renders again only after it changed: for a
    // large register saved often with few records changed (it costs the text's memory).
    bool p_KeepRenderedSections() const { return FKeepRendered; }
    void set_p_KeepRenderedSections(bool aValue) { FKeepRendered = aValue; }

    // The document's file and its backup.
    QString FileName() const;
    QString BackupFileName() const;

    void BuildStructure(bool aNoLoad);
    bool Load();
    bool Save(const QString& aDesc, TTagOrd aSecOrd = toNone, TTagOrd aHeadOrd = toNone);
    bool Backup(const QString& aDesc);

    bool GetSection(const QString& aName);
    void CreateSection(const QString& aName);
    void GetSectionList();
    void WriteKey(const QString& aSection, const QString& aKey, const QVariant& aValue,
                  TKeyType aTipo, const QString& aHeader);
    void WriteMult(const QString& aSection, const QString& aKey, const QStringList& aValue,
                   const QString& aHeader);
    TIniKeyRef ReadKey(const QString& aSection, const QString& aKey, const QString& aHeader,
                       const QString& aDefault, TKeyType aDefType);
    // The stored key's own line list, or an empty list owned by the document.
    QStringList& ReadMult(const QString& aSection, const QString& aKey, const QString& aHeader);
    void DelSection(const QString& aName);
    void Clear();
    void GetBody(const QString& aDesc, TTagOrd aSecOrd = toNone, TTagOrd aHeadOrd = toNone);

    // The first line written above the document: the banner read from the file when it had
    // one, so that a document saved unchanged keeps its bytes.
    const QString& banner() const { return FBanner; }
    static const QString& DefaultBanner();

    // Files are read a slice of this many bytes at a time (tests use tiny slices to reach
    // every way a slice can end).
    static void SetReadSliceBytes(qsizetype aBytes);

    // Collects, while it lives, why documents created on this thread could not be read (a
    // missing file is not among them; it is an empty document). A tool that opens
    // documents through a register learns this way that a file was refused.
    class LoadFailureWatch {
      public:
        LoadFailureWatch();
        ~LoadFailureWatch();
        LoadFailureWatch(const LoadFailureWatch&) = delete;
        LoadFailureWatch& operator=(const LoadFailureWatch&) = delete;
        const QStringList& failures() const { return FFailures; }

      private:
        friend class TIniManager;
        QStringList FFailures;
        LoadFailureWatch* FOuter;
    };

  private:
    struct ParseState {
        TIniSection* section = nullptr;
        QString header = quillo::NoHeader;
        // Key names repeat from record to record: one shared copy of each.
        struct ViewHash {
            using is_transparent = void;
            size_t operator()(QStringView v) const noexcept { return qHash(v); }
        };
        struct ViewEqual {
            using is_transparent = void;
            bool operator()(QStringView a, QStringView b) const noexcept {
                return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
            }
        };
        std::unordered_set<QString, ViewHash, ViewEqual> keyNames;
        QString keyName(QStringView name);
        qsizetype headerLine = 0;   // where the open header started
        bool headerWarned = false;  // its missing end was logged
    };
    void warnUnclosedHeader(ParseState& aState, qsizetype aLine) const;
    void reportUndecodable(const QString& aText, qsizetype aFrom,
                           const std::vector<QStringView>& aLines, qsizetype aLineBase) const;
    void parse();
    void parseBytes(const QByteArray& aBytes);
    void parseLines(const std::vector<QStringView>& aLines, size_t aExamined, qsizetype aFirstLine,
                    ParseState& aState);
    void render(quillo::TextSink& aSink, const QString& aDesc, TTagOrd aSecOrd,
                TTagOrd aHeadOrd) const;
    QString headText(const QString& aDesc) const;
    // The document's text in pieces that share the sections' kept texts.
    QStringList keptParts(const QString& aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd) const;
    void setBodyText(QString aText);
    void setBodyLines(QStringList aLines);

    QString FPath;
    QString FFileName;
    QString FFileExt;
    QString FDesc;
    QString FBanner;
    TIniSection* FSection = nullptr;
    TIniSections FSections;
    int FSecIndex = 0;
    // The body is kept in whichever form it arrived and split into lines on demand.
    enum class BodyForm { Lines, Text, FileBytes, Parts };
    mutable QStringList FBody;      // Lines
    QString FBodyText;              // Text: lines each ended by CR LF
    mutable QByteArray FBodyBytes;  // FileBytes: the file as read, or as the last Save wrote it
    QStringList FBodyParts;         // Parts: the texts a background Save joined on its worker
    mutable BodyForm FBodyForm = BodyForm::Lines;
    QStringList FSectionList;
    TTagOrd FTagOrd = toNone;
    TIniKey* FKey = nullptr;
    bool FSaeveEncrypted = false;
    bool FWriteInBackground = false;
    bool FKeepRendered = false;
    // The file is there but could not be read: saving would put this (empty) document
    // where the user's records are, so saves are refused until a load succeeds.
    bool FUnreadable = false;
    quillo::NameIndex FSectionNames;
    QStringList FEmptyMult;
};
