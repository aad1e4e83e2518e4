/*
 * Bridges a bloc to QML. The constructor registers an observer that bumps revision, calls onState
 * and then signals stateChanged, and the destructor removes that observer.
 */
#include "bloc_object.h"

#include <QPointer>

namespace orvel {

BlocObject::BlocObject(std::shared_ptr<BlocBase> bloc, QObject *parent) : QObject(parent), m_bloc(std::move(bloc))
{
    // A callback that arrives after this object is gone finds the guard null and does nothing.
    QPointer<BlocObject> guard(this);
    m_observerId = m_bloc->observe([guard](const BlocBase::StatePtr &state) {
        if (!guard)
            return;
        ++guard->m_revision;
        guard->onState(state);
        emit guard->stateChanged();
    });
}

BlocObject::~BlocObject()
{
    m_bloc->unobserve(m_observerId);
}

QString BlocObject::kind() const
{
    return m_bloc->currentState()->kind();
}

void BlocObject::close()
{
    m_bloc->close();
}

} // namespace orvel
