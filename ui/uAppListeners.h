#pragma once
// An ordered list of notify listeners: an object with one of its methods taking no arguments. An entry
// without object or method is ignored and an equal entry (same object and method) is not added twice;
// removal takes the first equal entry. Notify calls a copy of the list, so a listener may remove itself.
#include <QByteArray>
#include <functional>
#include <vector>

class TAppListeners {
public:
  template <class T>
  void Add(T* AObject, void (T::*AMethod)()) {
    if (!AObject || !AMethod) return;
    const QByteArray key = Key(AMethod);
    if (IndexOf(AObject, key) >= 0) return;
    FEntries.push_back({AObject, key, [AObject, AMethod] { (AObject->*AMethod)(); }});
  }

  template <class T>
  void Remove(T* AObject, void (T::*AMethod)()) {
    if (!AObject || !AMethod) return;
    const int i = IndexOf(AObject, Key(AMethod));
    if (i >= 0) FEntries.erase(FEntries.begin() + i);
  }

  void Notify() const {
    const auto entries = FEntries;
    for (const auto& entry : entries) entry.Call();
  }

  int Count() const { return static_cast<int>(FEntries.size()); }
  void Clear() { FEntries.clear(); }

private:
  struct TEntry {
    const void* Object;
    QByteArray Method;
    std::function<void()> Call;
  };

  template <class M>
  static QByteArray Key(M AMethod) {
    return QByteArray(reinterpret_cast<const char*>(&AMethod), sizeof(AMethod));
  }

  int IndexOf(const void* AObject, const QByteArray& AMethod) const {
    for (size_t i = 0; i < FEntries.size(); ++i)
      if (FEntries[i].Object == AObject && FEntries[i].Method == AMethod) return static_cast<int>(i);
    return -1;
  }

  std::vector<TEntry> FEntries;
};
