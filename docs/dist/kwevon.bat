@ECHO OFF
REM Shows which version of TRELMO is installed.
ECHO TRELMO version 4.1
