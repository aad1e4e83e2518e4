#pragma once

#include "abp_mark_bloc.h"
#include "platform/bloc_object.h"

namespace orvel {

// QML face of the one AbpMarkBloc: send marks, watch the state kind.
class AbpMarkBlocObject : public BlocObject {
    Q_OBJECT
public:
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
