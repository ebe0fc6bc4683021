// <taskarn/stm.hpp> alone: a transaction that waits for a slot another thread fills.
#include <taskarn/stm.hpp>

#include <thread>

int main() {
  auto slot = taskarn::newEmptySlot<int>();
  std::thread filler([slot] { slot->fillIfEmpty(7); });
  const int got = taskarn::atomically([&](taskarn::Tx& tx) { return slot->waitFull(tx) + 1; });
  filler.join();
  const taskarn::STM<bool> full = [slot](taskarn::Tx& tx) { return slot->read(tx) != nullptr; };
  return got == 8 && taskarn::atomically(full) && !slot->fillIfEmpty(9) && slot->peek() == 7 ? 0 : 1;
}
