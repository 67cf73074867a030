#include "platform/FocusResponder.h"

#include <QGuiApplication>
#include <QMetaMethod>

namespace platform {

bool FocusResponder::sendAction(const QString& action)
{
    return sendActionTo(QGuiApplication::focusObject(), action);
}

bool FocusResponder::sendActionTo(QObject* first, const QString& action)
{
    QByteArray name = action.toLatin1();
    if (name.endsWith(':'))
        name.chop(1);
    const QByteArray signature = name + "()";
    for (QObject* target = first; target; target = target->parent()) {
        const int index = target->metaObject()->indexOfMethod(signature.constData());
        if (index < 0)
            continue;
        const QMetaMethod method = target->metaObject()->method(index);
        if (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method)
            return method.invoke(target, Qt::DirectConnection);
    }
    return false;
}

} // namespace platform
