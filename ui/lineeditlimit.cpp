#include "ui/lineeditlimit.h"

#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace {

/// Takes out the first half of a surrogate pair whose second half QLineEdit
/// cut off at its maximum length, then asks the edit's own validator.
class WholeCharacters final : public QValidator {
public:
    WholeCharacters(QLineEdit* edit, const QValidator* own) : QValidator(edit), m_edit(edit), m_own(own) {}

    State validate(QString& text, int& position) const override
    {
        // Only a full text can have lost the second half to the limit; a
        // first half alone below it may still be joined by its second.
        if (m_edit && text.size() >= m_edit->maxLength()) {
            for (qsizetype i = text.size() - 1; i >= 0; --i) {
                const bool paired = i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
                if (text.at(i).isHighSurrogate() && !paired) {
                    text.remove(i, 1);
                    if (position > i)
                        --position;
                }
            }
        }
        return m_own ? m_own->validate(text, position) : Acceptable;
    }

    void fixup(QString& text) const override
    {
        if (m_own)
            m_own->fixup(text);
    }

private:
    QPointer<QLineEdit> m_edit;
    QPointer<const QValidator> m_own;
};

}  // namespace

void LimitLineEdit(QLineEdit* edit, qsizetype units)
{
    if (!edit)
        return;
    if (!dynamic_cast<const WholeCharacters*>(edit->validator()))
        edit->setValidator(new WholeCharacters(edit, edit->validator()));
    // The validator is in place first: the limit cuts the text already there.
    edit->setMaxLength(int(std::clamp<qsizetype>(units, 1, std::numeric_limits<int>::max())));
}
