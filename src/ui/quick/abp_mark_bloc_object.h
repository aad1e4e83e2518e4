#pragma once

#include "blocs/abp_mark_bloc.h"
#include "quick/bloc_object.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orvel {

// QML face of the one AbpMarkBloc: send marks, watch the state kind.
class AbpMarkBlocObject : public BlocObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AbpMarkBloc)
    QML_SINGLETON
public:
    // The app root's one container, for QML (C++ keeps ownership).
    static AbpMarkBlocObject *create(QQmlEngine *, QJSEngine *engine);

    explicit AbpMarkBlocObject(std::shared_ptr<AbpMarkBloc> bloc, QObject *parent = nullptr)
        : BlocObject(bloc, parent), m_bloc(std::move(bloc))
    {
    }

    [[nodiscard]] const std::shared_ptr<AbpMarkBloc> &markBloc() const { return m_bloc; }

    Q_INVOKABLE void markAppOpened() { m_bloc->add(MarkAppOpened{}); }
    Q_INVOKABLE void markAppShared() { m_bloc->add(MarkAppShared{}); }

private:
    std::shared_ptr<AbpMarkBloc> m_bloc;
};

} // namespace orvel
