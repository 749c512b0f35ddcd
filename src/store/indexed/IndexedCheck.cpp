// Checks the working list against the elements: what the position index must keep true.
#include "IndexedManager.h"

using namespace quillo::inx;

namespace {

// Tests the working list against the elements. Each test returns false on failure, and fail keeps
// only the first problem's text, which the caller reports.
struct Checker {
    const WorkingLines& lines;
    QString problem;

    bool fail(const QString& aWhat) {
        if (problem.isEmpty()) problem = aWhat;
        return false;
    }
    // The line at position carries object.
    bool carries(qsizetype aPos, const void* aObject, const QString& aWhat) {
        // at gives null for a position outside the list; that fails just like a line owned by
        // another object.
        const WorkingLines::Line* line = lines.at(aPos);
        if (!line || line->object != aObject)
            return fail(aWhat + QStringLiteral(": linha trocada"));
        return true;
    }
    bool within(qsizetype aPos, qsizetype aLow, qsizetype aHigh, const QString& aWhat) {
        // The bounds are exclusive: a line on aLow or aHigh, which are the owner's own marker
        // lines, is out of place.
        if (aPos <= aLow || aPos >= aHigh) return fail(aWhat + QStringLiteral(": fora do lugar"));
        return true;
    }
    bool block(const TMultIndex& aMult, qsizetype aLow, qsizetype aHigh) {
        const qsizetype start = aMult.Position();
        const qsizetype end = aMult.p_Point()->Position();
        const QString what = aMult.p_Mult();
        if (!carries(start, &aMult, what) || !within(start, aLow, aHigh, what) ||
            !within(end, aLow, aHigh, what))
            return false;
        // The lines strictly between the opening line and the end point must be the content, line
        // by line: an opening at 5 and an end at 8 mean two content lines.
        if (end - start - 1 != aMult.p_Content().size())
            return fail(what + QStringLiteral(": conteúdo com tamanho errado"));
        for (qsizetype k = 0; k < aMult.p_Content().size(); ++k)
            if (lines.at(start + 1 + k)->text != aMult.p_Content()[k])
                return fail(what + QStringLiteral(": conteúdo diferente"));
        return true;
    }
    // The comment and keys must lie between the owner's opening line and its key point. The mults
    // lie between aMultLow and aMultHigh: the key point and header point of a section, or the key
    // point and end line of a header.
    bool common(const TCommon& aCommon, qsizetype aOpen, qsizetype aKeyPoint, qsizetype aMultLow,
                qsizetype aMultHigh) {
        if (aCommon.p_Comment() && !block(*aCommon.p_Comment(), aOpen, aKeyPoint)) return false;
        for (const auto& key : aCommon.p_Keys()) {
            const qsizetype pos = key->Position();
            if (!carries(pos, key.get(), key->p_Key()) ||
                !within(pos, aOpen, aKeyPoint, key->p_Key()))
                return false;
            // A key's line must read its name, '=' and its value line, such as "Port=I|42".
            if (key->p_Image() != key->p_Key() + u'=' + key->ValueLine())
                return fail(key->p_Key() + QStringLiteral(": imagem errada"));
        }
        for (const auto& mult : aCommon.p_Mults())
            if (!block(*mult, aMultLow, aMultHigh)) return false;
        return true;
    }
};

// The lines one content adds: one per key, and for the comment and each mult its content plus an
// opening line and an end point.
qsizetype lineCount(const TCommon& aCommon) {
    qsizetype n = aCommon.p_CountKeys();
    if (aCommon.p_Comment()) n += aCommon.p_Comment()->p_Content().size() + 2;
    for (const auto& m : aCommon.p_Mults()) n += m->p_Content().size() + 2;
    return n;
}

}  // namespace

QString TManager::CheckWorkingList() const {
    Checker c{FLines, {}};
    qsizetype previousEnd = -1;
    // The count starts at one for the banner when there are sections. With none it starts at the
    // list's size, so the count check passes whatever the list holds.
    qsizetype expected = FMySections->p_Sections().empty() ? FLines.size() : 1;
    for (const auto& s : FMySections->p_Sections()) {
        const qsizetype open = s->Position();
        const qsizetype keyPoint = s->p_KeyPoint()->Position();
        const qsizetype headerPoint = s->p_HeaderPoint()->Position();
        const qsizetype end = s->p_EndPoint()->Position();
        if (!c.carries(open, s.get(), s->p_ID())) return c.problem;
        if (!(previousEnd < open && open < keyPoint && keyPoint < headerPoint && headerPoint < end))
            return s->p_ID() + QStringLiteral(": pontos fora de ordem");
        if (!c.common(s->p_Common(), open, keyPoint, keyPoint, headerPoint)) return c.problem;
        for (const auto& h : s->p_Headers()) {
            const qsizetype hOpen = h->Position();
            const qsizetype hKey = h->p_KeyPoint()->Position();
            const qsizetype hEnd = h->p_EndPoint()->Position();
            if (!c.carries(hOpen, h.get(), h->p_ID())) return c.problem;
            if (!(headerPoint < hOpen && hOpen < hKey && hKey < hEnd && hEnd < end))
                return h->p_ID() + QStringLiteral(": cabeçalho fora do lugar");
            if (!c.common(h->p_Common(), hOpen, hKey, hKey, hEnd)) return c.problem;
            expected += 3 + lineCount(h->p_Common());
        }
        // A section adds its four marker lines (opening, key point, header point, end) and each
        // header adds three. One section holding one key gives 1 + 4 + 1 = 6 lines with the
        // banner.
        expected += 4 + lineCount(s->p_Common());
        previousEnd = end;
    }
    if (!FMySections->p_Sections().empty() &&
        (previousEnd + 2 != FLines.size() || FLines.at(previousEnd + 1)->text != kBanner))
        return QStringLiteral("a lista não termina no fim da última seção e no banner");
    if (expected != FLines.size()) return QStringLiteral("linhas a mais ou a menos na lista");
    return {};
}
