/*
 * Builds and edits the elements of an indexed document. Each element owns lines in the shared
 * working list and keeps a pointer to each of them, so its position is found again by looking that
 * line up and moves with any insertion above it. TMySections creates sections, a section creates
 * its headers, and the TCommon of each section or header creates its comment, keys and mults. Each
 * creation inserts the element's opening line and marker points at places computed from lines
 * already there. A name already known updates the existing element instead, and each step records
 * what happened in a status set.
 */
#include "IndexedElements.h"

#include "LocaleText.h"

#include <QCoreApplication>

using namespace quillo::inx;
using Line = WorkingLines::Line;

namespace quillo::inx {

// kStr and any other type fall back to the variant's own text; kNone gives the word "None"
// whatever the value holds.
QString ValueText(TKeyType aType, const QVariant& aValue) {
    switch (aType) {
        case kBool:
            return aValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case kInt:
            return QString::number(aValue.toInt());
        case kReal:
            return quillo::FloatToText(aValue.toDouble());
        case kNone:
            return QStringLiteral("None");
        default:
            return aValue.toString();
    }
}

// Any type without its own letter, kNone among them, gets "N", so a value line built from the
// typed value starts with a letter and '|'.
QString TypeLetter(TKeyType aType) {
    switch (aType) {
        case kStr:
            return QStringLiteral("S");
        case kBool:
            return QStringLiteral("B");
        case kInt:
            return QStringLiteral("I");
        case kReal:
            return QStringLiteral("R");
        default:
            return QStringLiteral("N");
    }
}

bool IsSingleLine(const QString& aText) {
    return !aText.contains(u'\n') && !aText.contains(u'\r');
}

// A name holding a line break or any of these tag words could read back as another element's tag
// or marker, so it is refused. The marker words keep their trailing space.
bool IsStorableName(const QString& aName) {
    static const QLatin1StringView words[] = {
        QLatin1StringView("<Point"),  QLatin1StringView("<--H "),    QLatin1StringView("<--K "),
        QLatin1StringView("<Key"),    QLatin1StringView("<Comment"), QLatin1StringView("<Mult"),
        QLatin1StringView("<Header"), QLatin1StringView("<Section")};
    if (!IsSingleLine(aName)) return false;
    for (const auto& w : words)
        if (aName.contains(w)) return false;
    return true;
}

}  // namespace quillo::inx

// ---- TMyPoint

TMyPoint::TMyPoint(WorkingLines* aLines, const QString& aID, TObjType aType, qsizetype aPos,
                   const QString& aImage)
    : FID(aID), FType(aType), FLines(aLines) {
    // The point keeps only its line; Position looks that line up again, so the position moves when
    // lines are inserted or erased above it.
    FLine = FLines->insertAt(aPos, aImage, this, aType);
}

QStringList TMyPoint::p_Tag() const {
    const QString word = FType == oKeyPoint      ? QStringLiteral("KeyPoint")
                         : FType == oHeaderPoint ? QStringLiteral("HeaderPoint")
                                                 : QStringLiteral("Point");
    return {u'<' + word + u'=' + FID + u'>', QStringLiteral("</") + word + u'>'};
}

// ---- TKeyIndex

TKeyIndex::TKeyIndex(WorkingLines* aLines, const QString& aKey, TKeyType aType,
                     const QVariant& aValue, qsizetype aPos)
    : FKey(aKey), FKeyType(aType), FValue(aValue), FLines(aLines) {
    // The line goes in empty first because refreshImage writes through FLine. Key Port of kInt 42
    // then reads "Port=I|42".
    FLine = FLines->insertAt(aPos, QString(), this, oKey);
    refreshImage();
}

QString TKeyIndex::ValueLine() const {
    // A kept unconverted line wins over the typed value; SetValue clears it and goes back to the
    // letter form.
    if (!FRaw.isEmpty()) return FRaw;
    return TypeLetter(FKeyType) + u'|' + ValueText(FKeyType, FValue);
}

QString TKeyIndex::ValueAsText() const {
    return ValueText(FKeyType, FValue);
}

QStringList TKeyIndex::p_Tag() const {
    return {QStringLiteral("<Key=") + FKey + u'>', QStringLiteral("</Key>")};
}

void TKeyIndex::SetValue(TKeyType aType, const QVariant& aValue) {
    FKeyType = aType;
    FValue = aValue;
    FRaw.clear();
    refreshImage();
}

void TKeyIndex::SetUnconverted(const QString& aValueLine) {
    FKeyType = kNone;
    FValue = QStringLiteral("None");
    // An empty aValueLine leaves FRaw empty, so the key counts as converted and its line becomes
    // "N|None".
    FRaw = aValueLine;
    refreshImage();
}

void TKeyIndex::refreshImage() {
    FLine->text = FKey + u'=' + ValueLine();
}

// ---- TMultIndex

TMultIndex::TMultIndex(WorkingLines* aLines, const QString& aID, const QStringList& aContent,
                       TObjType aType, qsizetype aPos, const TProgressEvent* aOnProgress)
    : FMult(aID), FType(aType), FLines(aLines), FOnProgress(aOnProgress) {
    // The opening line goes at aPos and the end point right after it. Insert then puts the content
    // between them and pushes the end point down: two lines placed at 5 end at 8.
    FLine = FLines->insertAt(aPos, p_Tag().first(), this, aType);
    FPoint = std::make_unique<TMyPoint>(aLines, aID, oEnd, aPos + 1, p_Tag().last());
    Insert(0, aContent);
    FStatus.Add(aType == oComment ? stCommentOK : stMultCreationOK);
}

QString TMultIndex::word() const {
    return FType == oComment ? QStringLiteral("Comment") : QStringLiteral("Mult");
}

QStringList TMultIndex::p_Tag() const {
    return {u'<' + word() + u'=' + FMult + u'>', QStringLiteral("</") + word() + u'>'};
}

void TMultIndex::progress(int aStep, int aMax, const QString& aText) const {
    // Nothing happens without a callback or with an empty one. When an application object exists,
    // its pending events run before the callback.
    if (!FOnProgress || !*FOnProgress) return;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    (*FOnProgress)(aStep, aMax, aText);
}

void TMultIndex::SetContent(const QString& aID, const QStringList& aContent) {
    // The old content is erased from just below the opening line, by its old count. The tag line
    // is then rewritten with the new ID, and the new lines go into the same place.
    const qsizetype start = Position() + 1;
    progress(0, int(FContent.size()), QStringLiteral("Deleting"));
    FLines->eraseAt(start, FContent.size());
    FContent.clear();
    FMult = aID;
    FLine->text = p_Tag().first();
    for (qsizetype i = 0; i < aContent.size(); ++i) {
        progress(int(i), int(aContent.size()), QStringLiteral("Updating -> ") + aContent[i]);
        FLines->insertAt(start + i, aContent[i]);
    }
    FContent = aContent;
    FStatus.Add(FType == oComment ? stCommentOK : stMultUpdateOK);
}

void TMultIndex::Insert(qsizetype aOffset, const QStringList& aContent) {
    // An offset past the end appends just above the end point: with three content lines, an offset
    // of 10 becomes 3, and a negative offset becomes 0.
    aOffset = std::clamp<qsizetype>(aOffset, 0, FContent.size());
    const qsizetype start = Position() + 1 + aOffset;
    for (qsizetype i = 0; i < aContent.size(); ++i) {
        progress(int(i), int(aContent.size()), QStringLiteral("Inserting -> ") + aContent[i]);
        FLines->insertAt(start + i, aContent[i]);
        FContent.insert(aOffset + i, aContent[i]);
    }
}

// ---- THeaderBase

THeaderBase::THeaderBase(WorkingLines* aLines, const QString& aID, TObjType aType)
    : FID(aID), FType(aType), FLines(aLines) {}

QString THeaderBase::word() const {
    return FType == oSection ? QStringLiteral("Section") : QStringLiteral("Header");
}

QStringList THeaderBase::p_Tag() const {
    return {u'<' + word() + u'=' + FID + u'>', QStringLiteral("</") + word() + u'>'};
}

// ---- TCommon

TCommon::TCommon(THeaderBase& aOwner, const TProgressEvent* aOnProgress)
    : FOwner(aOwner), FOnProgress(aOnProgress) {}

TKeyIndex* TCommon::FindKey(const QString& aKey) const {
    const int i = FKeyNames.first(aKey);
    return i < 0 ? nullptr : FKeys[size_t(i)].get();
}

TMultIndex* TCommon::FindMult(const QString& aMult) const {
    const int i = FMultNames.first(aMult);
    return i < 0 ? nullptr : FMults[size_t(i)].get();
}

qsizetype TCommon::KeyPosition(TInsPos aPos) const {
    // ipBegin is the line right below the owner's opening line, which puts the key ahead of a
    // comment there. Any other value gives the key point's own place, so the key goes in above the
    // point.
    return aPos == ipBegin ? FOwner.Position() + 1 : FOwner.p_KeyPoint()->Position();
}

TKeyIndex* TCommon::IncKey(const QString& aKey, TKeyType aType, const QVariant& aValue,
                           qsizetype aPos) {
    // firstOrAdd gives the index of a key already named. Otherwise it registers the name under the
    // index push_back will give and returns a negative value. An existing key keeps its line and
    // place, and aPos is ignored. Either way the set gets stKeyCreationOK and stHasKeys.
    const int found = FKeyNames.firstOrAdd(aKey, int(FKeys.size()));
    TKeyIndex* key;
    if (found >= 0) {
        key = FKeys[size_t(found)].get();
        key->SetValue(aType, aValue);
        key->set_p_Status(stKeyUpdateOK);
        FStatus.Add(stKeyUpdateOK);
    } else {
        FKeys.push_back(std::make_unique<TKeyIndex>(FOwner.Lines(), aKey, aType, aValue, aPos));
        key = FKeys.back().get();
    }
    FStatus.Add(stKeyCreationOK);
    FStatus.Add(stHasKeys);
    return key;
}

TMultIndex* TCommon::IncMult(const QString& aMult, const QStringList& aContent, qsizetype aPos) {
    const int found = FMultNames.firstOrAdd(aMult, int(FMults.size()));
    TMultIndex* mult;
    if (found >= 0) {
        mult = FMults[size_t(found)].get();
        // An existing mult keeps its own ID spelling and its place; aPos is ignored and only its
        // content lines are replaced.
        mult->SetContent(mult->p_Mult(), aContent);
        FStatus.Add(stMultUpdateOK);
    } else {
        FMults.push_back(std::make_unique<TMultIndex>(FOwner.Lines(), aMult, aContent, oMult, aPos,
                                                      FOnProgress));
        mult = FMults.back().get();
    }
    FStatus.Add(stMultCreationOK);
    FStatus.Add(stHasMults);
    return mult;
}

TMultIndex* TCommon::SetComment(const QString& aID, const QStringList& aContent) {
    // A new comment's opening line goes right below the owner's opening line. An existing comment
    // takes the new ID and content where it stands.
    if (FComment)
        FComment->SetContent(aID, aContent);
    else
        FComment = std::make_unique<TMultIndex>(FOwner.Lines(), aID, aContent, oComment,
                                                FOwner.Position() + 1, FOnProgress);
    FStatus.Add(stCommentOK);
    FStatus.Add(stHasComment);
    return FComment.get();
}

// ---- THeaderIndex

THeaderIndex::THeaderIndex(WorkingLines* aLines, const QString& aID, qsizetype aPos,
                           const TProgressEvent* aOnProgress)
    : THeaderBase(aLines, aID, oHeader), FCommon(*this, aOnProgress) {
    // A header is three lines from aPos: opening, key point, end line. Keys and the comment go
    // above the key point, and mults go between it and the end line.
    FLine = FLines->insertAt(aPos, p_Tag().first(), this, oHeader);
    FKeyPoint =
        std::make_unique<TMyPoint>(aLines, aID, oKeyPoint, aPos + 1, QStringLiteral("<--K "));
    FEndPoint =
        std::make_unique<TMyPoint>(aLines, aID, oEnd, aPos + 2, QStringLiteral("<--/") + aID);
    FStatus.Add(stOK);
}

// ---- TSectionIndex

TSectionIndex::TSectionIndex(WorkingLines* aLines, const QString& aID, qsizetype aPos,
                             const TProgressEvent* aOnProgress)
    : TSectionBase(aLines, aID, oSection), FCommon(*this, aOnProgress), FOnProgress(aOnProgress) {
    // A section is four lines from aPos: opening, key point, header point, end line. Its keys go
    // above the key point, its mults above the header point, and its headers below the header
    // point.
    FLine = FLines->insertAt(aPos, p_Tag().first(), this, oSection);
    FKeyPoint =
        std::make_unique<TMyPoint>(aLines, aID, oKeyPoint, aPos + 1, QStringLiteral("<--K "));
    FHeaderPoint =
        std::make_unique<TMyPoint>(aLines, aID, oHeaderPoint, aPos + 2, QStringLiteral("<--H "));
    FEndPoint =
        std::make_unique<TMyPoint>(aLines, aID, oEnd, aPos + 3, QStringLiteral("<--/") + aID);
    FStatus.Add(stOK);
    FStatus.Add(stNoHeaders);
}

THeaderIndex* TSectionIndex::FindHeader(const QString& aHeader) const {
    const int i = FHeaderNames.first(aHeader);
    return i < 0 ? nullptr : FHeaders[size_t(i)].get();
}

qsizetype TSectionIndex::HeaderPosition(TInsPos aPos) const {
    // ipBegin is right below the header point. Any other value gives the end line's own place, so
    // the header goes in above it.
    return aPos == ipBegin ? FHeaderPoint->Position() + 1 : FEndPoint->Position();
}

THeaderIndex* TSectionIndex::IncHeader(const QString& aHeader, qsizetype aPos) {
    const int found = FHeaderNames.firstOrAdd(aHeader, int(FHeaders.size()));
    THeaderIndex* header;
    if (found >= 0) {
        header = FHeaders[size_t(found)].get();
        // An existing header keeps its place and content; only its opening line is written again
        // from its ID, and aPos is ignored.
        header->Rewrite();
        FStatus.Add(stHeaderUpdateOK);
    } else {
        FHeaders.push_back(std::make_unique<THeaderIndex>(FLines, aHeader, aPos, FOnProgress));
        header = FHeaders.back().get();
    }
    FStatus.Add(stHeaderCreationOK);
    FStatus.Add(stHasHeaders);
    return header;
}

// ---- TMySections

TMySections::TMySections(WorkingLines* aLines, const TProgressEvent* aOnProgress)
    : FLines(aLines), FOnProgress(aOnProgress) {}

TSectionIndex* TMySections::FindSection(const QString& aSection) const {
    const int i = FNames.first(aSection);
    return i < 0 ? nullptr : FSections[size_t(i)].get();
}

TSectionIndex* TMySections::IncSection(const QString& aSection) {
    const int found = FNames.first(aSection);
    TSectionIndex* section;
    if (found >= 0) {
        section = FSections[size_t(found)].get();
        section->Rewrite();
        FStatus.Add(stSectionUpdateOK);
    } else {
        qsizetype pos;
        if (FSections.empty()) {
            // The first section goes at position 0; an empty list first gets the banner, which the
            // section's lines then push down to the last line. Later sections go right below the
            // previous section's end line.
            if (FLines->isEmpty()) FLines->insertAt(0, kBanner, nullptr, oEnd);
            pos = 0;
        } else {
            pos = FSections.back()->p_EndPoint()->Position() + 1;
        }
        FNames.add(aSection, int(FSections.size()));
        FSections.push_back(std::make_unique<TSectionIndex>(FLines, aSection, pos, FOnProgress));
        section = FSections.back().get();
    }
    FStatus.Add(stSectionCreationOK);
    FStatus.Add(stHasSections);
    return section;
}
