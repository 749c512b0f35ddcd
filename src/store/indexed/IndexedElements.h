// The elements of an indexed document: points, keys, mults and comments, the common content of
// sections and headers, headers, sections and the section list. Each keeps its lines in the
// document's working list and finds its place there from its own lines.
#pragma once

#include "IndexedTypes.h"
#include "NameIndex.h"
#include "WorkingLines.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace quillo::inx {
// The fixed banner line: the last line of the working list and of the script. No reader
// looks at it.
inline const QString kBanner = QStringLiteral("</Tervia.IniExInx>");
// The text of a value for its key type: "1"/"0", a decimal integer, a real number with the
// locale's decimal separator, or the text itself.
QString ValueText(TKeyType aType, const QVariant& aValue);
// The type letter a value line starts with; kNone and the types without a letter have none.
QString TypeLetter(TKeyType aType);
// A name that a line of the script can carry back: no line break, no tag word that would make
// its tag line read as another element.
bool IsStorableName(const QString& aName);
// A single-line value or content line: no line break.
bool IsSingleLine(const QString& aText);
}  // namespace quillo::inx

// A marker line of the working list: a key point ("<--K "), a header point ("<--H ") or an
// element's end line.
class TMyPoint {
  public:
    TMyPoint(quillo::inx::WorkingLines* aLines, const QString& aID, quillo::inx::TObjType aType,
             qsizetype aPos, const QString& aImage);
    QString p_ID() const { return FID; }
    quillo::inx::TObjType p_Type() const { return FType; }
    quillo::inx::TStatus p_Status() const { return FStatus; }
    QString p_Image() const { return FLine->text; }
    // The point's own tag pair ("<KeyPoint=ID>", "</KeyPoint>"); never written to a file.
    QStringList p_Tag() const;
    qsizetype Position() const { return FLines->indexOf(FLine); }
    quillo::inx::WorkingLines::Line* Line() const { return FLine; }

  private:
    QString FID;
    quillo::inx::TObjType FType;
    quillo::inx::WorkingLines* FLines;
    quillo::inx::TStatus FStatus = quillo::inx::stOK;
    quillo::inx::WorkingLines::Line* FLine;
};

// One key. A value line that does not convert to its type letter is kept as it was read (the
// key is then of type kNone) and written back unchanged.
class TKeyIndex {
  public:
    TKeyIndex(quillo::inx::WorkingLines* aLines, const QString& aKey, quillo::inx::TKeyType aType,
              const QVariant& aValue, qsizetype aPos);
    QString p_Key() const { return FKey; }
    quillo::inx::TObjType p_Type() const { return FType; }
    quillo::inx::TKeyType p_KeyType() const { return FKeyType; }
    QVariant p_Value() const { return FValue; }
    quillo::inx::TStatus p_Status() const { return FStatus; }
    QString p_Image() const { return FLine->text; }
    // The script's value line: type letter, "|" and the value text.
    QString ValueLine() const;
    // The value as text ("None" for a key of type kNone).
    QString ValueAsText() const;
    bool IsUnconverted() const { return !FRaw.isEmpty(); }
    QStringList p_Tag() const;
    qsizetype Position() const { return FLines->indexOf(FLine); }

    void SetValue(quillo::inx::TKeyType aType, const QVariant& aValue);
    void SetUnconverted(const QString& aValueLine);
    void set_p_Status(quillo::inx::TStatus aStatus) { FStatus = aStatus; }

  private:
    void refreshImage();

    QString FKey;
    quillo::inx::TKeyType FKeyType;
    QVariant FValue;
    QString FRaw;  // the value line as read, when it did not convert
    quillo::inx::TObjType FType = quillo::inx::oKey;
    quillo::inx::TStatus FStatus = quillo::inx::stKeyCreationOK;
    quillo::inx::WorkingLines* FLines;
    quillo::inx::WorkingLines::Line* FLine;
};

// One mult (a multi-line value) or comment: its opening tag line, its content lines and its
// end point in the working list.
class TMultIndex {
  public:
    TMultIndex(quillo::inx::WorkingLines* aLines, const QString& aID, const QStringList& aContent,
               quillo::inx::TObjType aType, qsizetype aPos,
               const quillo::inx::TProgressEvent* aOnProgress);
    QString p_Mult() const { return FMult; }
    const QStringList& p_Content() const { return FContent; }
    quillo::inx::TObjType p_Type() const { return FType; }
    const quillo::inx::TStatusSet& p_Status() const { return FStatus; }
    TMyPoint* p_Point() const { return FPoint.get(); }
    QStringList p_Tag() const;
    qsizetype Position() const { return FLines->indexOf(FLine); }
    quillo::inx::WorkingLines::Line* Line() const { return FLine; }

    // Replaces the content (and the ID's spelling) lines.
    void SetContent(const QString& aID, const QStringList& aContent);
    // Inserts lines at an offset of the content (clamped to it).
    void Insert(qsizetype aOffset, const QStringList& aContent);
    void AddStatus(quillo::inx::TStatus aStatus) { FStatus.Add(aStatus); }

  private:
    QString word() const;
    void progress(int aStep, int aMax, const QString& aText) const;

    QString FMult;
    QStringList FContent;
    std::unique_ptr<TMyPoint> FPoint;
    quillo::inx::TObjType FType;
    quillo::inx::TStatusSet FStatus;
    quillo::inx::WorkingLines* FLines;
    const quillo::inx::TProgressEvent* FOnProgress;
    quillo::inx::WorkingLines::Line* FLine;
};

// What sections and headers share: their ID, opening line, key point and end point.
class THeaderBase {
  public:
    THeaderBase(quillo::inx::WorkingLines* aLines, const QString& aID, quillo::inx::TObjType aType);
    virtual ~THeaderBase() = default;
    QString p_ID() const { return FID; }
    quillo::inx::TObjType p_Type() const { return FType; }
    const quillo::inx::TStatusSet& p_Status() const { return FStatus; }
    quillo::inx::TStatusSet& Status() { return FStatus; }
    TMyPoint* p_KeyPoint() const { return FKeyPoint.get(); }
    TMyPoint* p_EndPoint() const { return FEndPoint.get(); }
    quillo::inx::WorkingLines::Line* Line() const { return FLine; }
    qsizetype Position() const { return FLines->indexOf(FLine); }
    bool IsRemoved() const { return FStatus == quillo::inx::TStatusSet{quillo::inx::stRemoved}; }
    // The opening and closing tag lines.
    QStringList p_Tag() const;
    quillo::inx::WorkingLines* Lines() const { return FLines; }

  protected:
    QString word() const;
    QString FID;
    std::unique_ptr<TMyPoint> FKeyPoint;
    std::unique_ptr<TMyPoint> FEndPoint;
    quillo::inx::TObjType FType;
    quillo::inx::WorkingLines* FLines;
    quillo::inx::TStatusSet FStatus;
    quillo::inx::WorkingLines::Line* FLine = nullptr;
};

// A section's point where its headers go.
class TSectionBase : public THeaderBase {
  public:
    using THeaderBase::THeaderBase;
    TMyPoint* p_HeaderPoint() const { return FHeaderPoint.get(); }

  protected:
    std::unique_ptr<TMyPoint> FHeaderPoint;
};

// The content of one header or section: its comment, keys and mults, in creation order. It
// places new lines relative to its owner's lines.
class TCommon {
  public:
    TCommon(THeaderBase& aOwner, const quillo::inx::TProgressEvent* aOnProgress);
    TMultIndex* p_Comment() const { return FComment.get(); }
    const std::vector<std::unique_ptr<TKeyIndex>>& p_Keys() const { return FKeys; }
    const std::vector<std::unique_ptr<TMultIndex>>& p_Mults() const { return FMults; }
    int p_CountKeys() const { return int(FKeys.size()); }
    int p_CountMults() const { return int(FMults.size()); }
    const quillo::inx::TStatusSet& p_Status() const { return FStatus; }

    TKeyIndex* FindKey(const QString& aKey) const;
    TMultIndex* FindMult(const QString& aMult) const;
    // Creates the key at aPos, or replaces the value of the existing one in place.
    TKeyIndex* IncKey(const QString& aKey, quillo::inx::TKeyType aType, const QVariant& aValue,
                      qsizetype aPos);
    // Creates the mult at aPos, or replaces the content of the existing one.
    TMultIndex* IncMult(const QString& aMult, const QStringList& aContent, qsizetype aPos);
    // Sets the comment right after the owner's first line, or replaces its lines.
    TMultIndex* SetComment(const QString& aID, const QStringList& aContent);

    // Where new lines go: a key at the beginning (right after the owner's first line) or the
    // end (at the key point); a mult before aMultEnd.
    qsizetype KeyPosition(quillo::inx::TInsPos aPos) const;

  private:
    THeaderBase& FOwner;
    std::unique_ptr<TMultIndex> FComment;
    std::vector<std::unique_ptr<TMultIndex>> FMults;
    std::vector<std::unique_ptr<TKeyIndex>> FKeys;
    quillo::NameIndex FKeyNames;
    quillo::NameIndex FMultNames;
    quillo::inx::TStatusSet FStatus{quillo::inx::stNoComment, quillo::inx::stNoKeys,
                                    quillo::inx::stNoMults};
    const quillo::inx::TProgressEvent* FOnProgress;
};

// One header: opening line, "<--K ", end line "<--/" + ID.
class THeaderIndex : public THeaderBase {
  public:
    THeaderIndex(quillo::inx::WorkingLines* aLines, const QString& aID, qsizetype aPos,
                 const quillo::inx::TProgressEvent* aOnProgress);
    TCommon& p_Common() { return FCommon; }
    const TCommon& p_Common() const { return FCommon; }
    // Marks the header removed: still found, no longer saved.
    void Remove() { FStatus = quillo::inx::TStatusSet{quillo::inx::stRemoved}; }
    void Rewrite() { FLine->text = p_Tag().first(); }

  private:
    TCommon FCommon;
};

// One section: opening line, "<--K ", "<--H ", end line "<--/" + ID.
class TSectionIndex : public TSectionBase {
  public:
    TSectionIndex(quillo::inx::WorkingLines* aLines, const QString& aID, qsizetype aPos,
                  const quillo::inx::TProgressEvent* aOnProgress);
    TCommon& p_Common() { return FCommon; }
    const TCommon& p_Common() const { return FCommon; }
    const std::vector<std::unique_ptr<THeaderIndex>>& p_Headers() const { return FHeaders; }
    int p_CountHeaders() const { return int(FHeaders.size()); }

    THeaderIndex* FindHeader(const QString& aHeader) const;
    // Creates the header at aPos, or updates the existing one.
    THeaderIndex* IncHeader(const QString& aHeader, qsizetype aPos);
    // ipBegin right after the header point, ipEnd before the end line.
    qsizetype HeaderPosition(quillo::inx::TInsPos aPos) const;
    // Where a mult of the section itself goes: before the header point.
    qsizetype MultPosition() const { return FHeaderPoint->Position(); }
    void Remove() { FStatus = quillo::inx::TStatusSet{quillo::inx::stRemoved}; }
    void Rewrite() { FLine->text = p_Tag().first(); }

  private:
    TCommon FCommon;
    std::vector<std::unique_ptr<THeaderIndex>> FHeaders;
    quillo::NameIndex FHeaderNames;
    const quillo::inx::TProgressEvent* FOnProgress;
};

// The sections of a document in creation order.
class TMySections {
  public:
    TMySections(quillo::inx::WorkingLines* aLines, const quillo::inx::TProgressEvent* aOnProgress);
    const std::vector<std::unique_ptr<TSectionIndex>>& p_Sections() const { return FSections; }
    int p_CountSections() const { return int(FSections.size()); }
    const quillo::inx::TStatusSet& p_Status() const { return FStatus; }

    TSectionIndex* FindSection(const QString& aSection) const;
    // Creates the section right after the previous section's end line (the first one before
    // the working list's closing line), or updates the existing one.
    TSectionIndex* IncSection(const QString& aSection);

  private:
    std::vector<std::unique_ptr<TSectionIndex>> FSections;
    quillo::NameIndex FNames;
    quillo::inx::TStatusSet FStatus{quillo::inx::stNoSections};
    quillo::inx::WorkingLines* FLines;
    const quillo::inx::TProgressEvent* FOnProgress;
};
