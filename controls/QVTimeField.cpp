/*
 * Keeps a duration in seconds behind an inner time field: setting writes both, while reading takes
 * the inner value first and answers the stored one when the inner field is of another kind.
 */
#include "controls/QVTimeField.h"

#include "controls/QVTimeTextField.h"

QVTimeField::QVTimeField(const QRectF &box) : QVTextField(box)
{
    setFieldYOffset(-1);
    setField(new QVTimeTextField(QRectF()));
}

QVTimeField::~QVTimeField() = default;

QVTimeTextField *QVTimeField::timeField() const
{
    return qobject_cast<QVTimeTextField *>(field());
}

void QVTimeField::setSeconds(int64_t seconds)
{
    m_seconds = seconds;
    if (QVTimeTextField *inner = timeField())
        inner->setIntegerValue(seconds);
}

int64_t QVTimeField::seconds()
{
    if (QVTimeTextField *inner = timeField())
        m_seconds = inner->integerValue();
    return m_seconds;
}
