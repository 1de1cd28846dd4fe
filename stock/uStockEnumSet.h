/*
 * Keeps a set of enumeration values as the bits of one 32-bit word, where bit n stands for the
 * value with ordinal n. Membership, inclusion, exclusion and the set operators are each a single
 * bitwise operation on that word.
 */
#pragma once
// A small set over an unscoped enumeration whose ordinals lie below 32.
#include <cstdint>
#include <initializer_list>

template <typename TEnum>
class TEnumSet {
public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<TEnum> AItems) {
    for (TEnum item : AItems) FBits |= Bit(item);
  }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr bool Contains(TEnum AItem) const { return (FBits & Bit(AItem)) != 0; }
  constexpr TEnumSet& Include(TEnum AItem) { FBits |= Bit(AItem); return *this; }
  // Clears only this item's bit, so excluding an item that is not in the set changes nothing.
  constexpr TEnumSet& Exclude(TEnum AItem) { FBits &= ~Bit(AItem); return *this; }
  constexpr uint32_t Bits() const { return FBits; }
  friend constexpr bool operator==(TEnumSet A, TEnumSet B) { return A.FBits == B.FBits; }
  friend constexpr TEnumSet operator|(TEnumSet A, TEnumSet B) { A.FBits |= B.FBits; return A; }
  friend constexpr TEnumSet operator&(TEnumSet A, TEnumSet B) { A.FBits &= B.FBits; return A; }

private:
  // Maps an ordinal to its bit: ordinal 3 gives 1 << 3 = 8.
  static constexpr uint32_t Bit(TEnum AItem) { return uint32_t{1} << static_cast<unsigned>(AItem); }
  uint32_t FBits = 0;
};
