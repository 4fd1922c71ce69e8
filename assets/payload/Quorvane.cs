// Quorvane 7.5 — the application that the Velkorin 7.5 installer installs.
//
// "实现计算机快速关机": it shuts the computer down quickly, but only after the
// user has said Yes in a confirmation box whose default button is No.  Any
// other outcome (No, or a box that could not be shown) ends the program
// without doing anything.  A Yes/No box has no Cancel: Escape and its close
// button do nothing, so only a click or key on one of the two buttons answers.
//
// A .NET Framework 4 program that needs nothing but mscorlib: the dialogs and
// the shutdown go straight to user32 and advapi32 through P/Invoke, so the
// executable imports only mscoree.dll!_CorExeMain.
//
// Built by tools/assets/build_payload.sh into assets/Quorvane7.5.exe.

using System;
using System.Reflection;
using System.Runtime.InteropServices;

[assembly: AssemblyTitle("Velkorin 7.5")]
[assembly: AssemblyDescription("实现计算机快速关机")]
[assembly: AssemblyProduct("Velkorin")]
[assembly: AssemblyVersion("7.5.0.3")]
[assembly: AssemblyFileVersion("7.5.0.3")]
[assembly: AssemblyInformationalVersion("7.5.0.3")]
[assembly: ComVisible(false)]

namespace Velkorin
{
    static class Quorvane
    {
        const string Caption = "Velkorin 7.5 快速关机";
        const string Question =
            "确定要立即关闭计算机吗？\n\n" +
            "所有正在运行的程序都将被关闭，请先保存您的工作。";
        const string FailureFormat =
            "无法关闭计算机。\n\n错误代码：{0}";

        // MessageBox flags and results
        const uint MB_OK = 0x00000000;
        const uint MB_YESNO = 0x00000004;
        const uint MB_ICONERROR = 0x00000010;
        const uint MB_ICONQUESTION = 0x00000020;
        const uint MB_DEFBUTTON2 = 0x00000100;
        const uint MB_SETFOREGROUND = 0x00010000;
        const int IDYES = 6;

        // ExitWindowsEx: shut down and switch the power off; programs that
        // do not answer are closed without waiting for them.
        const uint EWX_SHUTDOWN = 0x00000001;
        const uint EWX_POWEROFF = 0x00000008;
        const uint EWX_FORCEIFHUNG = 0x00000010;
        // SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER | SHTDN_REASON_FLAG_PLANNED
        const uint ShutdownReason = 0x80000000;

        const uint TOKEN_ADJUST_PRIVILEGES = 0x0020;
        const uint TOKEN_QUERY = 0x0008;
        const uint SE_PRIVILEGE_ENABLED = 0x00000002;
        const string SE_SHUTDOWN_NAME = "SeShutdownPrivilege";

        [StructLayout(LayoutKind.Sequential, Pack = 4)]
        struct TokenPrivilege
        {
            public uint PrivilegeCount;
            public long Luid;
            public uint Attributes;
        }

        [DllImport("user32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern int MessageBoxW(IntPtr owner, string text, string caption, uint type);

        [DllImport("user32.dll", SetLastError = true)]
        [return: MarshalAs(UnmanagedType.Bool)]
        static extern bool ExitWindowsEx(uint flags, uint reason);

        [DllImport("kernel32.dll")]
        static extern IntPtr GetCurrentProcess();

        [DllImport("kernel32.dll")]
        [return: MarshalAs(UnmanagedType.Bool)]
        static extern bool CloseHandle(IntPtr handle);

        [DllImport("advapi32.dll", SetLastError = true)]
        [return: MarshalAs(UnmanagedType.Bool)]
        static extern bool OpenProcessToken(IntPtr process, uint access, out IntPtr token);

        [DllImport("advapi32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.Bool)]
        static extern bool LookupPrivilegeValueW(string system, string name, out long luid);

        [DllImport("advapi32.dll", SetLastError = true)]
        [return: MarshalAs(UnmanagedType.Bool)]
        static extern bool AdjustTokenPrivileges(IntPtr token, bool disableAll,
            ref TokenPrivilege newState, uint length, IntPtr previous, IntPtr returned);

        [STAThread]
        static int Main()
        {
            int answer = MessageBoxW(IntPtr.Zero, Question, Caption,
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND);
            if (answer != IDYES)
                return 0;

            EnableShutdownPrivilege();
            if (ExitWindowsEx(EWX_SHUTDOWN | EWX_POWEROFF | EWX_FORCEIFHUNG, ShutdownReason))
                return 0;

            int error = Marshal.GetLastWin32Error();
            MessageBoxW(IntPtr.Zero, string.Format(FailureFormat, error), Caption,
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return 1;
        }

        // A process may shut the machine down only with the shutdown
        // privilege enabled in its token.  A failure here shows up as the
        // failure of ExitWindowsEx.
        static void EnableShutdownPrivilege()
        {
            IntPtr token;
            if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, out token))
                return;
            try
            {
                TokenPrivilege tp;
                tp.PrivilegeCount = 1;
                tp.Attributes = SE_PRIVILEGE_ENABLED;
                if (LookupPrivilegeValueW(null, SE_SHUTDOWN_NAME, out tp.Luid))
                    AdjustTokenPrivileges(token, false, ref tp, 0, IntPtr.Zero, IntPtr.Zero);
            }
            finally
            {
                CloseHandle(token);
            }
        }
    }
}
