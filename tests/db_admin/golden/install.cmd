@echo off
rem Instalacja SQL Server 2022 Express - QEL Software (plik tymczasowy)
rem %1 = pakiet SQLEXPR_x64_ENU.exe, %2 = firewall - reguly zapory Windows
setlocal
set "WORK=%~dp0"
set "LOG=%WORK%install.log"
del /q "%LOG%" 2>nul
rd /s /q "%WORK%Setup" 2>nul
"%~1" /Q /X:"%WORK%Setup"
set RC=%ERRORLEVEL%
if "%RC%"=="0" if not exist "%WORK%Setup\SETUP.EXE" set RC=2
>>"%LOG%" echo extract=%RC%
if not "%RC%"=="0" goto cleanup
"%WORK%Setup\SETUP.EXE" /CONFIGURATIONFILE="%WORK%Configuration.ini"
set RC=%ERRORLEVEL%
>>"%LOG%" echo setup=%RC%
if /i not "%~2"=="firewall" goto cleanup
if not "%RC%"=="0" if not "%RC%"=="3010" goto cleanup
netsh advfirewall firewall delete rule name="SQL Server (QEL)" >nul 2>&1
netsh advfirewall firewall add rule name="SQL Server (QEL)" dir=in action=allow enable=yes program="%ProgramW6432%\Microsoft SQL Server\MSSQL16.QEL\MSSQL\Binn\sqlservr.exe" >nul
set FW=%ERRORLEVEL%
netsh advfirewall firewall delete rule name="SQL Server Browser" >nul 2>&1
netsh advfirewall firewall add rule name="SQL Server Browser" dir=in action=allow enable=yes protocol=UDP localport=1434 >nul
if "%FW%"=="0" set FW=%ERRORLEVEL%
>>"%LOG%" echo firewall=%FW%
:cleanup
del /q "%WORK%Configuration.ini" 2>nul
rd /s /q "%WORK%Setup" 2>nul
exit /b %RC%
