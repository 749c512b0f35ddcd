// An indexed document bound to one file: typed keys, mults and comments in sections and headers,
// read from and saved to the script format, with the notice block on a document's first save.
#pragma once

#include "IndexedElements.h"

#include <QString>
#include <QStringList>

#include <memory>

class TManager {
  public:
    // With aLoad the file is read at once; a missing file is an empty document.
    explicit TManager(const QString& aFileName, bool aLoad = true);
    // Saves first when iSaveOnFree is on (the default).
    ~TManager();
    TManager(const TManager&) = delete;
    TManager& operator=(const TManager&) = delete;

    // aFileName "Self" is the current file. Another name first saves the current document to
    // its file. aLines, when given, is read instead of the file.
    bool Load(const QString& aFileName, const QStringList* aLines = nullptr);
    // Always writes the current file (FileName); aFileName is not used. A document without
    // sections, or one whose file could not be read, is not saved.
    bool Save(const QString& aFileName = QStringLiteral("Self"));
    void Clear();

    QString ReadStr(const QString& aSection, const QString& aKey, const QString& aDefault,
                    const QString& aHeader = QStringLiteral("None"),
                    quillo::inx::TInsPos aRPos = quillo::inx::ipEnd);
    bool ReadBool(const QString& aSection, const QString& aKey, bool aDefault,
                  const QString& aHeader = QStringLiteral("None"),
                  quillo::inx::TInsPos aRPos = quillo::inx::ipEnd);
    int ReadInt(const QString& aSection, const QString& aKey, int aDefault,
                const QString& aHeader = QStringLiteral("None"),
                quillo::inx::TInsPos aRPos = quillo::inx::ipEnd);
    double ReadReal(const QString& aSection, const QString& aKey, double aDefault,
                    const QString& aHeader = QStringLiteral("None"),
                    quillo::inx::TInsPos aRPos = quillo::inx::ipEnd);

    bool WriteStr(const QString& aSection, const QString& aKey, const QString& aValue,
                  quillo::inx::TInsPos aRPos = quillo::inx::ipEnd,
                  const QString& aHeader = QStringLiteral("None"));
    bool WriteBool(const QString& aSection, const QString& aKey, bool aValue,
                   quillo::inx::TInsPos aRPos = quillo::inx::ipEnd,
                   const QString& aHeader = QStringLiteral("None"));
    bool WriteInt(const QString& aSection, const QString& aKey, int aValue,
                  quillo::inx::TInsPos aRPos = quillo::inx::ipEnd,
                  const QString& aHeader = QStringLiteral("None"));
    bool WriteReal(const QString& aSection, const QString& aKey, double aValue,
                   quillo::inx::TInsPos aRPos = quillo::inx::ipEnd,
                   const QString& aHeader = QStringLiteral("None"));

    QStringList GetSections() const;
    QStringList GetHeaders(const QString& aSection) const;
    bool RemoveHeader(const QString& aSection, const QString& aHeader,
                      quillo::inx::TInsPos aRPos = quillo::inx::ipEnd);
    // Marks the section removed: still found, no longer saved.
    bool RemoveSection(const QString& aSection);

    bool ReadMult(QStringList& aContent, const QString& aMult, const QString& aSection,
                  const QString& aHeader = QStringLiteral("None"),
                  quillo::inx::TInsPos aRPos = quillo::inx::ipEnd, bool Encripted = false,
                  const QString& aAddKey = QString());
    bool WriteMult(const QStringList& aContent, const QString& aMult, const QString& aSection,
                   const QString& aHeader = QStringLiteral("None"),
                   quillo::inx::TInsPos aRPos = quillo::inx::ipEnd, bool Encripted = false,
                   const QString& aAddKey = QString());
    // aOffset is the place inside the mult for msSpecific.
    bool AddInMult(const QStringList& aContent, const QString& aMult, const QString& aSection,
                   const QString& aHeader, quillo::inx::TMultSite aSite, int aOffset = 0);
    bool ReadComment(QStringList& aContent, const QString& aMult, const QString& aSection,
                     const QString& aHeader = QStringLiteral("None"));
    // Sets the comment, replacing the lines of one it already has.
    bool WriteComment(const QStringList& aContent, const QString& aMult, const QString& aSection,
                      const QString& aHeader = QStringLiteral("None"));

    bool iSaveOnFree() const { return FSaveOnFree; }
    void set_iSaveOnFree(bool aValue) { FSaveOnFree = aValue; }
    QString FileName() const { return FFileName; }
    QStringList Lines() const { return FLines.texts(); }
    const quillo::inx::TStatusSet& Status() const { return FStatus; }
    const quillo::inx::TProgressEvent& OnProgress() const { return FOnProgress; }
    void set_OnProgress(quillo::inx::TProgressEvent aEvent) { FOnProgress = std::move(aEvent); }
    TMySections* MySections() const { return FMySections.get(); }
    QStringList Sections() const { return GetSections(); }

    // The script a save writes, without writing it.
    QStringList Script() const;
    // A key found without creating anything, or nullptr.
    const TKeyIndex* FindKey(const QString& aSection, const QString& aHeader,
                             const QString& aKey) const;
    // The working list against its elements: every element's lines in their order, inside
    // their owner. Empty when sound, else what is wrong.
    QString CheckWorkingList() const;

  private:
    struct Parse;
    void parseScript();
    void progress(int aStep, int aMax, const QString& aText) const;
    // The section, or header of it, that a typed operation addresses, created when missing;
    // nullptr (logged) when its name cannot be stored.
    TCommon* content(const QString& aSection, const QString& aHeader, quillo::inx::TInsPos aRPos,
                     const char16_t* aMethod);
    TCommon* findContent(const QString& aSection, const QString& aHeader) const;
    QVariant read(const QString& aSection, const QString& aKey, quillo::inx::TKeyType aType,
                  const QVariant& aDefault, const QString& aHeader, quillo::inx::TInsPos aRPos);
    bool write(const QString& aSection, const QString& aKey, quillo::inx::TKeyType aType,
               const QVariant& aValue, quillo::inx::TInsPos aRPos, const QString& aHeader);
    void resetSections();

    bool FDebug = false;
    bool FSaveOnFree = true;
    bool FUnreadable = false;  // the file exists but could not be read: never replace it
    QString FFileName;
    quillo::inx::WorkingLines FLines;
    QStringList FScript;
    std::unique_ptr<TMySections> FMySections;
    quillo::inx::TProgressEvent FOnProgress;
    quillo::inx::TStatusSet FStatus;
};
