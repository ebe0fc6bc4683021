// <orlith/generic/type_record.hpp> alone: compile-time records and run-time type representations.
#include <orlith/generic/type_record.hpp>

struct Widget {};
template <>
struct orlith::TypeRecordOf<Widget> {
  static constexpr orlith::TypeRecord value{"Widget", "Use.Widget", "use"};
};

int main() {
  static_assert(orlith::typeRecord<Widget>().name == "Widget");
  static_assert(orlith::HasTypeRecord<Widget> && !orlith::HasTypeRecord<int>);
  const orlith::TypeRep list = orlith::mkTyConApp(orlith::platformTyCon("List", 1), {orlith::mkTyConApp(orlith::platformTyCon("Int"))});
  const orlith::TypeRep same = orlith::mkTyConApp(orlith::platformTyCon("List", 1), {orlith::mkTyConApp(orlith::platformTyCon("Int"))});
  return list == same && list.show() == "List Int" ? 0 : 1;
}
