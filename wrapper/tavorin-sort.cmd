@echo off
rem tavorin-sort.cmd IN OUT: converts the S-record file IN with tavorin.exe
rem and puts the result at OUT, for build steps that may run many at once;
rem the rules of tavorin-sort, its POSIX form.
rem
rem tavorin always writes ~new.s19 in the folder it runs in and refuses a
rem second run there, and a failed run leaves a partial ~new.s19.  So each
rem run here gets a scratch folder of its own beside OUT, on OUT's volume,
rem so that the move below is a rename; tavorin runs in it, and only when it
rem exits 0 is its ~new.s19 moved to OUT.  Otherwise OUT is removed (unless
rem it is IN itself), tavorin's messages are repeated after IN's name, and
rem the status is tavorin's.  The scratch folder goes on every way out but
rem one: a batch file cannot catch Ctrl-C.  It is made by mkdir, which fails
rem on a folder that exists, under a name of OUT's and random numbers: runs
rem started at once draw the same %%random%% numbers (it is seeded by the
rem clock), and wine's mkdir does not fail on a folder made meanwhile.
rem
rem TAVORIN names the program (by default the tavorin.exe beside this file,
rem else the one on PATH).  TAVORIN_CHECK, when set, names a checker program
rem run first as TAVORIN_CHECK IN in the current folder: its output passes
rem through, and any status but 0 fails the run as tavorin's would.
rem
rem Each argument is a name as Windows allows it, in double quotes where it
rem holds a space or one of & ^ ( ) , ; = (%% doubled in a batch file).  It
rem is read once into a variable, and every use of one stands in double
rem quotes, where cmd takes those characters as they are; delayed expansion
rem stays off, so a ! is a character too.
setlocal EnableExtensions DisableDelayedExpansion
set "in_arg=%~1"
set "out_arg=%~2"
set "more_args=%~3"
set "in=%~f1"
set "out=%~f2"
set "out_dir=%~dp2"
set "out_name=%~nx2"
set "out_attributes=%~a2"
set "here=%~dp0"
if not defined in_arg goto usage
if not defined out_arg goto usage
if defined more_args goto usage
if "%out_arg:~-1%"=="\" goto usage
if "%out_arg:~-1%"=="/" goto usage
if "%out_attributes:~0,1%"=="d" goto out_is_folder

set "tavorin=%TAVORIN%"
if defined TAVORIN goto have_tavorin
set "tavorin=%here%tavorin.exe"
if exist "%tavorin%" goto have_tavorin
set "tavorin="
for %%p in (tavorin.exe) do set "tavorin=%%~$PATH:p"
if defined tavorin goto have_tavorin
echo tavorin-sort: no tavorin.exe found (set TAVORIN) 1>&2
exit /b 1
:have_tavorin

if not defined TAVORIN_CHECK goto convert
set "check_name=%in_arg%"
if "%in_arg:~0,1%"=="-" set "check_name=.\%in_arg%"
"%TAVORIN_CHECK%" "%check_name%"
set "status=%errorlevel%"
if "%status%"=="0" goto convert
call :remove_out
echo tavorin-sort: "%in_arg%": "%TAVORIN_CHECK%" ended with status %status%; "%out_arg%" is not written 1>&2
exit /b %status%

:convert
if not exist "%out_dir%" goto no_scratch
set tries=0
:make_scratch
set /a tries+=1
set "scratch=%out_dir%.tavorin-sort.%out_name:~0,32%.%random%%random%"
mkdir "%scratch%" 2>nul
if not errorlevel 1 goto have_scratch
if %tries% lss 100 goto make_scratch
:no_scratch
echo tavorin-sort: cannot make a scratch folder in "%out_dir%"; "%in_arg%" is not converted 1>&2
call :remove_out
exit /b 1
:have_scratch

pushd "%scratch%"
"%tavorin%" "%in%" > "%scratch%\stdout" 2> "%scratch%\console" < nul
set "status=%errorlevel%"
popd
if not "%status%"=="0" goto failed
if not exist "%scratch%\~new.s19" goto failed
move /y "%scratch%\~new.s19" "%out%" > nul 2>&1
if not errorlevel 1 goto done
echo tavorin-sort: "%in_arg%": cannot rename the conversion to "%out_arg%" 1>&2
set status=1

:failed
call :remove_out
set "channel=%scratch%\stdout"
call :say_channel
set "channel=%scratch%\console"
call :say_channel
if "%status%"=="0" set status=1
echo tavorin-sort: "%in_arg%": tavorin ended with status %status%; "%out_arg%" is not written 1>&2
rd /s /q "%scratch%" 2>nul
exit /b %status%

:done
rd /s /q "%scratch%" 2>nul
exit /b 0

rem say_channel: tavorin's messages in the file channel names, one a line
rem without its leading blanks, after IN's name.
:say_channel
for /f "usebackq tokens=*" %%l in ("%channel%") do echo tavorin-sort: "%in_arg%": %%l 1>&2
exit /b 0

rem remove_out: after a failure, no OUT is left to be taken for IN's
rem conversion; IN itself is never removed.
:remove_out
if /i "%in%"=="%out%" exit /b 0
if exist "%out%" del /f /q "%out%" 2>nul
exit /b 0

:out_is_folder
echo tavorin-sort: "%out_arg%" is a folder; "%in_arg%" is not converted 1>&2
exit /b 1

:usage
echo usage: tavorin-sort IN OUT  (converts IN with tavorin and writes the result to OUT) 1>&2
exit /b 2
