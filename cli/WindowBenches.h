#pragma once
// The benchmarks of the windows, "bench startup", "bench test-window" and "bench case-status", run in a program of
// their own, zelmora-bench-ui beside zelmora-cli: it is the one program of the command line
// that links the window library. zelmora-cli lists them with its other kinds and hands them
// over to it, so that both take the same arguments and say the same of them.

namespace cli::windowBench {

inline constexpr char kProgram[] = "zelmora-bench-ui";

inline constexpr char kStartupSynopsis[] = "--task N [--runs K] [--keep]";
inline constexpr char kStartupDescription[] =
    "время до появления главного окна и до рисунка сети вывода задачи (сеть строится заново при "
    "каждом запуске, с --keep — нет); запоминает задачу N как текущую задачу рабочего места";

inline constexpr char kTestWindowSynopsis[] =
    "--task N --test completeness|consistency|connectivity|analysis [--brief] [--runs K]";
inline constexpr char kTestWindowDescription[] = "время окна теста до полного отчёта на панели, с отрисовкой";

inline constexpr char kCaseStatusSynopsis[] = "--task N [--runs K]";
inline constexpr char kCaseStatusDescription[] =
    "время от записи правки правила до новых слов о примерах в строке состояния главного окна";

}  // namespace cli::windowBench
