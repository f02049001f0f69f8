// Connection points of the control: a small object per outgoing interface that
// keeps the connected sinks in slots (cookie = slot + 1; a slot emptied by
// Unadvise stays empty) and forwards AddRef/Release to the control.
#pragma once

#include "vtvw_ctl.h"

class VtvwConnectionPoint final : public IConnectionPoint {
public:
    VtvwConnectionPoint(CVectoview *owner, REFIID iid) : owner(owner), iid(iid) {}
    ~VtvwConnectionPoint() { UnadviseAll(); }

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner->Release(); }
    STDMETHODIMP GetConnectionInterface(IID *out) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer **out) override;
    STDMETHODIMP Advise(IUnknown *sink, DWORD *cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections **out) override;

    void UnadviseAll();
    // The connected sinks in connection order, each with a reference the caller releases.
    std::vector<IUnknown *> Sinks() const;

    const IID &Iid() const { return iid; }

private:
    CVectoview             *owner;   // borrowed: the point lives inside it
    IID                     iid;
    std::vector<IUnknown *> slots;   // owned references; null for an empty slot
};
